// The system's codecs: the encoders and decoders of FFmpeg's libavcodec.
//
// Writing offers H.264 (libx264), MPEG-4 Part 2, FFV1 and Huffyuv where the
// machine's libavcodec has them.  Every encoder is set up to hand back the
// sample of a frame as soon as it is given (no B-frames, no look-ahead), so
// a movie holds one chunk per frame in display order, as the index and the
// frame-at-a-time reading expect.  Reading takes any codec libavcodec
// decodes, found by the FourCC of the stored format.
//
// Without the libraries in the build (KINRA_HAVE_LIBAV unset) the list
// holds the uncompressed and Motion JPEG codecs alone.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vfw/codecs.h"
#include "platform/vfw/le.h"

#if KINRA_HAVE_LIBAV
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}
#endif

namespace vfw {
namespace {

// Bytes the scaler's vector loops may read or write past a picture's end.
constexpr size_t kScalerSlack = 64;

// The system encoders the list may offer, in the order it shows them.
struct SystemEncoder {
  CompressorEntry entry;
  const char* encoder;  // libavcodec's name of the encoder
};
const SystemEncoder kSystemEncoders[] = {
    {{KINRA_VFW_FOURCC('H', '2', '6', '4'), "H.264 (libx264)", kTakesQuality | kTakesKeyFrames | kTakesDataRate},
     "libx264"},
    {{KINRA_VFW_FOURCC('F', 'M', 'P', '4'), "MPEG-4 Part 2", kTakesQuality | kTakesKeyFrames | kTakesDataRate},
     "mpeg4"},
    {{KINRA_VFW_FOURCC('F', 'F', 'V', '1'), "FFV1 (Lossless)", kTakesKeyFrames | kLossless}, "ffv1"},
    {{KINRA_VFW_FOURCC('H', 'F', 'Y', 'U'), "Huffyuv (Lossless)", kLossless}, "huffyuv"},
};

std::string FourCCText(DWORD fourcc) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    char c = (char)((fourcc >> (8 * i)) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

#if KINRA_HAVE_LIBAV

const SystemEncoder* FindSystemEncoder(DWORD handler) {
  for (const SystemEncoder& e : kSystemEncoders)
    if (e.entry.handler == handler) return &e;
  return nullptr;
}

// libavcodec's messages stay off the terminal: the reader says what went
// wrong through its answers, and hostile movies would flood it.
void QuietLog() {
  static const bool once = [] {
    av_log_set_level(AV_LOG_FATAL);
    return true;
  }();
  (void)once;
}

bool HasEncoder(const SystemEncoder& e) { return avcodec_find_encoder_by_name(e.encoder) != nullptr; }

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};

bool Supports(const AVCodec* codec, AVPixelFormat f) {
  if (!codec->pix_fmts) return true;
  for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
    if (*p == f) return true;
  return false;
}

// The quality table (docs/avi.md): the page's 0..100 to the encoder's own
// setting.
int X264Crf(int q) { return 51 - (35 * q + 50) / 100; }    // 100: 16, 75: 25, 0: 51
int Mpeg4QScale(int q) { return 31 - (29 * q + 50) / 100; }  // 100: 2, 75: 9, 0: 31

class SystemFrameEncoder final : public FrameEncoder {
 public:
  bool Open(const SystemEncoder& e, const BITMAPINFOHEADER& in, const EncodeOptions& o, std::vector<uint8_t>* format) {
    DibLayout l;
    if (!DibLayoutOf(in, &l) || l.bits < 16) return false;
    layout_ = l;
    QuietLog();
    const AVCodec* codec = avcodec_find_encoder_by_name(e.encoder);
    if (!codec) return false;
    const bool even = l.width % 2 == 0 && l.height % 2 == 0;
    const std::string name = e.encoder;
    AVPixelFormat pix = AV_PIX_FMT_YUV420P;
    if (name == "libx264") pix = even ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV444P;
    else if (name == "ffv1") pix = AV_PIX_FMT_BGR0;
    else if (name == "huffyuv") pix = AV_PIX_FMT_RGB24;
    if (!Supports(codec, pix)) return false;
    ctx_.reset(avcodec_alloc_context3(codec));
    if (!ctx_) return false;
    AVCodecContext* c = ctx_.get();
    c->width = l.width;
    c->height = l.height;
    c->pix_fmt = pix;
    c->time_base = AVRational{(int)std::max<uint32_t>(o.scale, 1), (int)std::max<uint32_t>(o.rate, 1)};
    c->framerate = AVRational{c->time_base.den, c->time_base.num};
    c->max_b_frames = 0;
    c->thread_count = 1;
    c->gop_size = o.keyEvery > 0 ? o.keyEvery : 1 << 20;
    const bool yuv = pix == AV_PIX_FMT_YUV420P || pix == AV_PIX_FMT_YUV444P;
    if (yuv) {
      c->colorspace = AVCOL_SPC_SMPTE170M;
      c->color_range = AVCOL_RANGE_MPEG;
    }
    const int q = std::clamp(o.quality, 0, 100);
    const int64_t bits = (int64_t)o.kbPerSecond * 8 * 1024;
    AVDictionary* opts = nullptr;
    if (name == "libx264") {
      // The fastest preset: a rendered movie takes at most twice the time
      // of the uncompressed one (bench/moviecodec_bench.cpp), and is still
      // a few tenths of a percent of its size at the default quality.
      av_dict_set(&opts, "preset", "ultrafast", 0);
      av_dict_set(&opts, "tune", "zerolatency", 0);
      // Key frames at the interval alone (no extra ones at scene cuts).
      av_dict_set(&opts, "x264-params", "scenecut=0", 0);
      av_dict_set_int(&opts, "crf", X264Crf(q), 0);
      if (bits > 0) {
        c->rc_max_rate = bits;
        c->rc_buffer_size = (int)std::min<int64_t>(bits, INT32_MAX);
      }
    } else if (name == "mpeg4") {
      if (bits > 0) {
        // The data rate is the target; the quality is the best it goes.
        c->bit_rate = bits;
        c->qmin = Mpeg4QScale(q);
        c->qmax = 31;
      } else {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * Mpeg4QScale(q);
      }
    } else if (name == "ffv1") {
      av_dict_set(&opts, "slicecrc", "0", 0);
    }
    const int r = avcodec_open2(c, codec, &opts);
    av_dict_free(&opts);
    if (r < 0) return false;
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    if (!frame_ || !packet_) return false;
    frame_->format = pix;
    frame_->width = l.width;
    frame_->height = l.height;
    if (av_frame_get_buffer(frame_.get(), 0) < 0) return false;
    // 32-bit frames are blue, green, red and a spare byte; 16-bit ones 5-5-5.
    const AVPixelFormat from = l.bits == 32   ? AV_PIX_FMT_BGR0
                               : l.bits == 24 ? AV_PIX_FMT_BGR24
                                              : AV_PIX_FMT_RGB555LE;
    scale_.reset(sws_getContext(l.width, l.height, from, l.width, l.height, pix, SWS_BILINEAR, nullptr, nullptr,
                                nullptr));
    if (!scale_) return false;
    BITMAPINFOHEADER stored{};
    stored.biSize = 40;
    stored.biWidth = l.width;
    stored.biHeight = l.height;
    stored.biPlanes = 1;
    stored.biBitCount = (WORD)(c->bits_per_coded_sample > 0 ? c->bits_per_coded_sample : 24);
    stored.biCompression = e.entry.handler;
    stored.biSizeImage = (DWORD)(Stride24(l.width) * (uint64_t)l.height);
    format->clear();
    PutBitmapHeader(format, stored);
    // The codec's setup bytes follow the header, where readers take them.
    if (c->extradata && c->extradata_size > 0) format->insert(format->end(), c->extradata, c->extradata + c->extradata_size);
    return true;
  }

  bool Encode(const uint8_t* rows, size_t size, std::vector<uint8_t>* sample, bool* key) override {
    if (size < layout_.imageBytes) return false;
    if (av_frame_make_writable(frame_.get()) < 0) return false;
    // The scaler's vector loops read past the end of a row: it reads a
    // copy with room after it, never past the caller's frame.
    padded_.resize(layout_.imageBytes + kScalerSlack);
    std::memcpy(padded_.data(), rows, layout_.imageBytes);
    rows = padded_.data();
    // A bottom-up DIB is read from its last row up.
    const uint8_t* src[1] = {rows};
    int srcStride[1] = {(int)layout_.stride};
    if (!layout_.topDown) {
      src[0] = rows + (uint64_t)(layout_.height - 1) * layout_.stride;
      srcStride[0] = -(int)layout_.stride;
    }
    sws_scale(scale_.get(), src, srcStride, 0, layout_.height, frame_->data, frame_->linesize);
    frame_->pts = next_++;
    if (avcodec_send_frame(ctx_.get(), frame_.get()) < 0) return false;
    // Every frame given comes back at once: the encoders hold none.
    if (avcodec_receive_packet(ctx_.get(), packet_.get()) < 0) return false;
    sample->assign(packet_->data, packet_->data + packet_->size);
    *key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    av_packet_unref(packet_.get());
    return true;
  }

 private:
  DibLayout layout_;
  std::unique_ptr<AVCodecContext, CodecContextFree> ctx_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
  std::unique_ptr<SwsContext, ScaleFree> scale_;
  std::vector<uint8_t> padded_;  // the frame given, with the scaler's room after it
  int64_t next_ = 0;
};

AVCodecID CodecIdOf(DWORD fourcc) {
  const AVCodecTag* tags[] = {avformat_get_riff_video_tags(), nullptr};
  return av_codec_get_id(tags, fourcc);
}

class SystemFrameDecoder final : public FrameDecoder {
 public:
  bool Open(const BITMAPINFOHEADER& stored, const uint8_t* extra, size_t extraBytes) {
    width_ = stored.biWidth;
    height_ = stored.biHeight < 0 ? -stored.biHeight : stored.biHeight;
    if (width_ <= 0 || height_ <= 0 || width_ > kMaxSide || height_ > kMaxSide ||
        Stride24(width_) * (uint64_t)height_ > kMaxFrameBytes)
      return false;
    QuietLog();
    const AVCodec* codec = avcodec_find_decoder(CodecIdOf(stored.biCompression));
    if (!codec) return false;
    codec_ = codec;
    stored_ = stored;
    if (extra && extraBytes) extra_.assign(extra, extra + extraBytes);
    frame_.reset(av_frame_alloc());
    packet_.reset(av_packet_alloc());
    return frame_ && packet_ && Start();
  }

  void Restart() override { Start(); }

  bool Send(const uint8_t* data, size_t size) override {
    if (!ctx_) return false;
    if (!data || !size) {
      avcodec_send_packet(ctx_.get(), nullptr);  // again after the end: refused, and harmless
      return true;
    }
    if (size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
    // libavcodec reads a little past a packet's end: the padding is zeroed.
    if (av_new_packet(packet_.get(), (int)size) < 0) return false;
    std::memcpy(packet_->data, data, size);
    const int r = avcodec_send_packet(ctx_.get(), packet_.get());
    av_packet_unref(packet_.get());
    // A sample the decoder refuses is skipped, as a player skips it.
    return r != AVERROR(EAGAIN);
  }

  int Receive(std::vector<uint8_t>* rows24) override {
    if (!ctx_) return -1;
    const int r = avcodec_receive_frame(ctx_.get(), frame_.get());
    if (r == AVERROR(EAGAIN)) return 0;
    if (r < 0) return -1;
    if (ctx_->has_b_frames > 0) reorders_ = true;
    const AVFrame* f = frame_.get();
    if (f->width <= 0 || f->height <= 0 || f->width > kMaxSide || f->height > kMaxSide) {
      av_frame_unref(frame_.get());
      return -1;
    }
    // The frame at the stored size: a decoder's frame of another size
    // (cropped, or a stream that changes size) is scaled to it.
    scale_ = sws_getCachedContext(scale_, f->width, f->height, (AVPixelFormat)f->format, width_, height_,
                                  AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scale_) {
      av_frame_unref(frame_.get());
      return -1;
    }
    const uint64_t stride = Stride24(width_);
    // The scaler's vector loops write past the end of a row (the first
    // row written is the buffer's last): room after the picture, cut off
    // again once it is written.
    rows24->assign(stride * (uint64_t)height_ + kScalerSlack, 0);
    uint8_t* dst[1] = {rows24->data() + (uint64_t)(height_ - 1) * stride};
    int dstStride[1] = {-(int)stride};
    sws_scale(scale_, f->data, f->linesize, 0, f->height, dst, dstStride);
    rows24->resize(stride * (uint64_t)height_);
    av_frame_unref(frame_.get());
    return 1;
  }

  bool Reorders() const override { return reorders_ || (ctx_ && ctx_->has_b_frames > 0); }

  ~SystemFrameDecoder() override { sws_freeContext(scale_); }

 private:
  bool Start() {
    ctx_.reset(avcodec_alloc_context3(codec_));
    if (!ctx_) return false;
    AVCodecContext* c = ctx_.get();
    c->width = width_;
    c->height = height_;
    c->codec_tag = stored_.biCompression;
    c->bits_per_coded_sample = stored_.biBitCount;
    c->thread_count = 1;
    // Frames larger than the stored size are refused before their memory.
    c->max_pixels = (int64_t)kMaxSide * kMaxSide;
    if (!extra_.empty()) {
      c->extradata = static_cast<uint8_t*>(av_mallocz(extra_.size() + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!c->extradata) return false;
      std::memcpy(c->extradata, extra_.data(), extra_.size());
      c->extradata_size = (int)extra_.size();
    }
    if (avcodec_open2(c, codec_, nullptr) < 0) {
      ctx_.reset();
      return false;
    }
    return true;
  }

  const AVCodec* codec_ = nullptr;
  BITMAPINFOHEADER stored_{};
  std::vector<uint8_t> extra_;
  int32_t width_ = 0, height_ = 0;
  std::unique_ptr<AVCodecContext, CodecContextFree> ctx_;
  std::unique_ptr<AVFrame, FrameFree> frame_;
  std::unique_ptr<AVPacket, PacketFree> packet_;
  SwsContext* scale_ = nullptr;
  bool reorders_ = false;
};

#endif  // KINRA_HAVE_LIBAV

}  // namespace

const std::vector<CompressorEntry>& CompressorList() {
  static const std::vector<CompressorEntry> list = [] {
    std::vector<CompressorEntry> l = {
        {kVfwHandlerDIB, "Full Frames (Uncompressed)", 0},
        {kVfwHandlerMJPG, "Motion JPEG", kTakesQuality},
    };
#if KINRA_HAVE_LIBAV
    for (const SystemEncoder& e : kSystemEncoders)
      if (HasEncoder(e)) l.push_back(e.entry);
#endif
    return l;
  }();
  return list;
}

const CompressorEntry* FindCompressor(DWORD handler) {
  if (handler == 0) handler = kVfwHandlerDIB;
  for (const CompressorEntry& e : CompressorList())
    if (e.handler == handler) return &e;
  return nullptr;
}

FrameEncoder* OpenSystemEncoder(DWORD handler, const BITMAPINFOHEADER& in, const EncodeOptions& options,
                                std::vector<uint8_t>* format) {
#if KINRA_HAVE_LIBAV
  const SystemEncoder* e = FindSystemEncoder(handler);
  if (!e || !FindCompressor(handler)) return nullptr;
  auto enc = std::make_unique<SystemFrameEncoder>();
  if (!enc->Open(*e, in, options, format)) return nullptr;
  return enc.release();
#else
  (void)handler, (void)in, (void)options, (void)format;
  return nullptr;
#endif
}

FrameDecoder* OpenSystemDecoder(const BITMAPINFOHEADER& stored, const uint8_t* extra, size_t extraBytes) {
#if KINRA_HAVE_LIBAV
  auto dec = std::make_unique<SystemFrameDecoder>();
  if (!dec->Open(stored, extra, extraBytes)) return nullptr;
  return dec.release();
#else
  (void)stored, (void)extra, (void)extraBytes;
  return nullptr;
#endif
}

bool SystemCanDecode(const BITMAPINFOHEADER& stored) {
#if KINRA_HAVE_LIBAV
  int32_t h = stored.biHeight < 0 ? -stored.biHeight : stored.biHeight;
  if (stored.biWidth <= 0 || stored.biWidth > kMaxSide || h <= 0 || h > kMaxSide ||
      Stride24(stored.biWidth) * (uint64_t)h > kMaxFrameBytes)
    return false;
  return avcodec_find_decoder(CodecIdOf(stored.biCompression)) != nullptr;
#else
  (void)stored;
  return false;
#endif
}

std::string CodecName(DWORD fourcc) {
  std::string tag = FourCCText(fourcc);
#if KINRA_HAVE_LIBAV
  const AVCodecID id = CodecIdOf(fourcc);
  if (const AVCodecDescriptor* d = id != AV_CODEC_ID_NONE ? avcodec_descriptor_get(id) : nullptr)
    return std::string(d->long_name ? d->long_name : d->name) + " (" + tag + ")";
#endif
  return tag;
}

}  // namespace vfw
