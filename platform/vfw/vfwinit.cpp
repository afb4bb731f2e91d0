// The AVI file library's translation unit list starts here.
namespace platform_vfw_detail { int gVfwLinked = 1; }
