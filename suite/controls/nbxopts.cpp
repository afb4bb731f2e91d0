// The numbox's options dialog: limits, step and unit names of the numbox,
// and an entry that OK stores into it.
#include "suite/controls/nbxopts.h"

#include <algorithm>
#include <string>

#include "platform/mfc/module.h"

namespace {

// The kinds that show plain numbers and have no unit name.
bool IsPlainKind(UNIT_KIND kind) { return kind == 21 || kind == 22; }

// The factor the numbox shows its numbers with: its scale under
// NBXS_SCALED (a scale of 0 counts as none), else 1.
double ShownScale(const WNumbox& numbox) {
  if (!(numbox.m_nStyle & NBXS_SCALED)) return 1.0;
  double scale = numbox.GetOption(NBXO_SCALE);
  return scale != 0.0 ? scale : 1.0;
}

// The window's whole text.
std::string TextOf(HWND window) {
  int length = window ? ::GetWindowTextLengthA(window) : 0;
  std::string text(size_t(std::max(length, 0)) + 1, '\0');
  int got = window ? ::GetWindowTextA(window, text.data(), int(text.size())) : 0;
  text.resize(size_t(std::max(got, 0)));
  return text;
}

// A value as the numbox formats it; "" when the units cannot format.
LPCSTR FormatOrEmpty(double value, UNIT_KIND kind, double resolution, int decimals) {
  LPCSTR text = UnitFormatValue(value, kind, resolution, decimals);
  return text ? text : "";
}

// Whether the text holds nothing but blanks.
bool IsBlank(const char* text) {
  for (; *text; ++text)
    if (*text != ' ' && *text != '\t') return false;
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(NumboxOptionsDialog, WProdDialog)
  ON_CONTROL(EN_KILLFOCUS, IDC_NBXOPT_VALUE, OnEntryKillFocus)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

NumboxOptionsDialog::NumboxOptionsDialog()
    : WProdDialog(UINT(IDD_NUMBOX_OPTIONS), 0, nullptr, TRUE, nullptr),
      m_pNumbox(nullptr),
      m_dValue(0.0),
      m_dStep(0.0),
      m_nUnit(0) {}

NumboxOptionsDialog::~NumboxOptionsDialog() = default;

BOOL NumboxOptionsDialog::SetNumbox(WNumbox* numbox) {
  m_pNumbox = numbox;
  return TRUE;
}

void NumboxOptionsDialog::DoDataExchange(CDataExchange* pDX) {
  WProdDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NBXOPT_MIN, m_minText);
  DDX_Control(pDX, IDC_NBXOPT_MAX, m_maxText);
  DDX_Control(pDX, IDC_NBXOPT_STEP, m_stepText);
  DDX_Control(pDX, IDC_NBXOPT_VALUE, m_entry);
  DDX_Text(pDX, IDC_NBXOPT_VALUEUNIT, m_strValueUnit);
  DDX_Text(pDX, IDC_NBXOPT_MINUNIT, m_strMinUnit);
  DDX_Text(pDX, IDC_NBXOPT_MAXUNIT, m_strMaxUnit);
  DDX_Text(pDX, IDC_NBXOPT_STEPUNIT, m_strStepUnit);
}

BOOL NumboxOptionsDialog::OnInitDialog() {
  WProdDialog::OnInitDialog();
  WNumbox* numbox = m_pNumbox;
  // Without a numbox there is nothing to show: the controls stay empty and
  // OK changes nothing.
  if (!numbox) return TRUE;

  // The caption: the numbox's label as GetLabelText leaves it, a blank and
  // the dialog's own text.
  char label[256] = "";
  if (!numbox->GetLabelText(label)) label[0] = '\0';
  CString title;
  title.LoadString(IDS_NUMBOX_OPTIONS);
  SetWindowText(CString(label) + " " + title);

  m_entry.SetOwner(numbox);
  m_entry.SendMessage(EM_LIMITTEXT, WPARAM(numbox->m_nTextLimit), 0);

  m_dValue = numbox->GetValue(-1);
  m_dStep = numbox->GetStep(-1);
  m_nUnit = numbox->m_nUnit;

  if (!IsPlainKind(m_nUnit)) {
    char name[UNIT_NAME_SIZE] = "";
    UnitCopyName(m_nUnit, name);
    m_strValueUnit = name;
    m_strMinUnit = name;
    m_strMaxUnit = name;
    m_strStepUnit = name;
  }
  UpdateData(FALSE);

  // The limits as the numbox's field would show them.
  double scale = ShownScale(*numbox);
  double resolution = numbox->GetOption(NBXO_RESOLUTION);
  int decimals = numbox->m_nDecimals;
  m_maxText.SetWindowText(FormatOrEmpty(numbox->GetMax(-1) * scale, m_nUnit, resolution, decimals));
  m_minText.SetWindowText(FormatOrEmpty(numbox->GetMin(-1) * scale, m_nUnit, resolution, decimals));
  m_stepText.SetWindowText(FormatOrEmpty(m_dStep * scale, m_nUnit, resolution, decimals));

  // The entry starts as the numbox's text: empty for a blank numbox.
  m_entry.SetWindowText(TextOf(numbox->m_edit.m_hWnd).c_str());
  return TRUE;
}

// The entry's number in internal units, read as the numbox's field reads its
// text (divided by the scale under NBXS_SCALED).  false for an empty entry.
// *valid tells whether the whole text read (a pasted text may read only in
// part).
static bool ReadEntry(WNbxBaseEdit& entry, const WNumbox& numbox, double* value, bool* valid = nullptr) {
  std::string text = TextOf(entry.m_hWnd);
  if (IsBlank(text.c_str())) return false;
  double number = 0.0;
  BOOL whole = UnitParseText(text.c_str(), numbox.m_nUnit, &number);
  if (valid) *valid = whole != FALSE;
  *value = UnitToInternal(numbox.m_nUnit, numbox.GetOption(NBXO_RESOLUTION), number) / ShownScale(numbox);
  return true;
}

void NumboxOptionsDialog::OnEntryKillFocus() {
  WNumbox* numbox = m_pNumbox;
  if (!numbox || !m_entry.m_hWnd) return;
  double read = 0.0;
  bool valid = true;
  if (!ReadEntry(m_entry, *numbox, &read, &valid)) return;
  // The minimum first, then the maximum: the maximum wins when they cross.
  double clamped = std::min(std::max(read, numbox->GetMin(-1)), numbox->GetMax(-1));
  m_dValue = clamped;
  // Rewritten when the clamp changed it, and when only a part of the text
  // read (a pasted text), so that the entry shows what OK stores.
  if (clamped != read || !valid)
    m_entry.SetWindowText(FormatOrEmpty(clamped * ShownScale(*numbox), numbox->m_nUnit,
                                          numbox->GetOption(NBXO_RESOLUTION), numbox->m_nDecimals));
}

void NumboxOptionsDialog::OnLButtonDown(UINT, CPoint) {
  ::SetFocus(m_hWnd);
  Default();
}

void NumboxOptionsDialog::OnOK() {
  WNumbox* numbox = m_pNumbox;
  double value = 0.0;
  if (numbox && ReadEntry(m_entry, *numbox, &value)) {
    numbox->SetValue(value, -1);
    // A value entered for a blank numbox is a value the user means: the
    // numbox shows it from now on, so the owner applies it.
    if (!numbox->m_bValueShown) numbox->ShowValue(TRUE);
    numbox->Notify(NBXN_COMMIT);
  }
  WProdDialog::OnOK();
}

void NumboxOptionsDialog::OnCancel() { EndDialog(IDCANCEL); }
