/*
 * Creates standard system controls through CreateControl and turns their notification codes into
 * std::function callbacks. DesignLayout keeps 96-dpi rectangles for controls and converts them
 * with each control's Px whenever Apply runs. RichText loads the rich edit library once, then
 * keeps one character format on its text by applying it after creation, after new lines and after
 * a font change. PaintBox hands its buffered painting to a function, and WaitCursor swaps the
 * cursor for its lifetime.
 */
#include "ui/StdControls.h"

#include <richedit.h>

#include <algorithm>

#include "core/Error.h"
#include "ui/Application.h"

namespace pelmora::ui {

namespace {

constexpr wchar_t kPaintBoxClass[] = L"PelmoraPaintBox";

// The rich edit class lives in Msftedit.dll, which the program loads at start; a window made
// without the program block (a test) loads it here. Kept loaded for the process's life.
void EnsureRichEditClass() {
    // A function-local static: LoadLibraryW runs at the first call only, and a failed load stays
    // null, so every later call throws again without retrying.
    static const HMODULE module = LoadLibraryW(L"Msftedit.dll");
    if (!module)
        throw pelmora::Error(L"Unable to load Msftedit.dll (" + std::to_wstring(GetLastError()) + L")");
}

}  // namespace

void DesignLayout::Place(Window& control, DesignRect design) {
    // The layout keeps a plain pointer and does not own the control; a control without a window
    // yet is skipped now and placed by a later Apply.
    placements_.push_back({&control, design});
    PlaceOne(placements_.back());
}

void DesignLayout::Apply() const {
    for (const Placement& p : placements_)
        PlaceOne(p);
}

int DesignLayout::Bottom96() const {
    int bottom = 0;
    // Controls at top 8, height 21 and at top 40, height 23 give 63.
    for (const Placement& p : placements_)
        bottom = std::max(bottom, p.design.top + p.design.height);
    return bottom;
}

void DesignLayout::PlaceOne(const Placement& p) {
    if (!p.control->Hwnd())
        return;
    const Window& c = *p.control;
    const DesignRect& d = p.design;
    // Edges are converted, not sizes: a control whose left equals another's left plus width shares
    // that pixel edge after rounding.
    p.control->SetBounds(RECT{c.Px(d.left), c.Px(d.top), c.Px(d.left + d.width), c.Px(d.top + d.height)});
}

void PushButton::Create(Window& parent, const std::wstring& caption, UINT id, bool isDefault) {
    CreateControl(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), 0,
                  parent, id);
}

void PushButton::OnCommand(int code) {
    // A click while the application is busy is dropped.
    if (code == BN_CLICKED && onClick && !Application::Instance().Busy()) {
        // A copy: the handler may replace itself.
        std::function<void()> handler = onClick;
        handler();
    }
}

void Label::Create(Window& parent, const std::wstring& caption, UINT id, LabelPaint paint) {
    // Own makes the label owner-drawn, so OnDrawItem paints it; SS_NOPREFIX shows an ampersand as
    // itself.
    const DWORD type = paint == LabelPaint::Own ? SS_OWNERDRAW : SS_LEFT;
    CreateControl(L"STATIC", caption, WS_VISIBLE | type | SS_NOPREFIX, 0, parent, id);
}

void Label::SetTextColor(COLORREF color) {
    textColor_ = color;
    if (Hwnd())
        InvalidateRect(Hwnd(), nullptr, TRUE);
}

SIZE Label::TextSize() const {
    SIZE size{};
    const std::wstring text = Text();
    RECT rc{0, 0, 0, 0};
    {
        WindowDc dc(Hwnd());
        Selection font(dc.Get(), FontOrDefault(EffectiveFont()));
        // DT_CALCRECT widens the empty rectangle to the longest line and heightens it for every
        // line; without DT_WORDBREAK nothing wraps.
        DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &rc, DT_CALCRECT | DT_NOPREFIX | DT_LEFT);
    }
    size.cx = rc.right - rc.left;
    size.cy = rc.bottom - rc.top;
    return size;
}

bool Label::OnDrawItem(DRAWITEMSTRUCT& dis) {
    // The parent's background for static controls (a panel answers with its own colour).
    HBRUSH background = reinterpret_cast<HBRUSH>(SendMessageW(
        GetParent(Hwnd()), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dis.hDC), reinterpret_cast<LPARAM>(Hwnd())));
    // A null answer falls back to the button-face brush.
    FillRect(dis.hDC, &dis.rcItem, background ? background : GetSysColorBrush(COLOR_BTNFACE));
    const std::wstring text = Text();
    Selection font(dis.hDC, FontOrDefault(EffectiveFont()));
    SetBkMode(dis.hDC, TRANSPARENT);
    ::SetTextColor(dis.hDC, textColor_);
    RECT rc = dis.rcItem;
    // No DT_SINGLELINE: line breaks in the text start new lines.
    DrawTextW(dis.hDC, text.c_str(), static_cast<int>(text.size()), &rc, DT_LEFT | DT_NOPREFIX);
    return true;
}

void TextEdit::Create(Window& parent, UINT id) {
    CreateControl(L"EDIT", L"", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_LEFT, WS_EX_CLIENTEDGE, parent, id);
}

void TextEdit::OnCommand(int code) {
    if (code == EN_CHANGE && onChange) {
        // A copy, as in PushButton, since the handler may replace onChange.
        std::function<void()> handler = onChange;
        handler();
    }
}

void CheckBox::Create(Window& parent, const std::wstring& caption, UINT id) {
    CreateControl(L"BUTTON", caption, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, parent, id);
}

bool CheckBox::Checked() const {
    // Only BST_CHECKED counts as checked.
    return SendMessageW(Hwnd(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void CheckBox::SetChecked(bool checked) {
    SendMessageW(Hwnd(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBox::OnCommand(int code) {
    if (code == BN_CLICKED && onClick) {
        std::function<void()> handler = onClick;
        handler();
    }
}

void ReadOnlyEdit::Create(Window& parent, bool tabStop) {
    CreateControl(L"EDIT", L"", WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL | (tabStop ? WS_TABSTOP : 0),
                  WS_EX_CLIENTEDGE, parent);
}

void RichText::Create(Window& parent, const RichTextFormat& format) {
    EnsureRichEditClass();
    // The format is kept before the window exists, so ApplyFormat after creation has it.
    format_ = format;
    CreateControl(MSFTEDIT_CLASS, L"", WS_VISIBLE | ES_MULTILINE | ES_READONLY, 0, parent);
    // A line width of 1 for the target device: no word wrap.
    SendMessageW(Hwnd(), EM_SETTARGETDEVICE, 0, 1);
    ApplyFormat();
}

void RichText::SetLines(const std::vector<std::wstring>& lines) {
    std::wstring text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += L"\r\n";
        text += lines[i];
    }
    // {"a", "b"} becomes "a\r\nb", and no lines give an empty text; the format goes on again
    // afterwards.
    SetText(text);
    ApplyFormat();
}

std::vector<std::wstring> RichText::Lines() const {
    std::vector<std::wstring> lines;
    if (!Hwnd())
        return lines;
    // GTL_USECRLF counts each paragraph break as two characters, matching GT_USECRLF below; one
    // more character holds the terminator.
    GETTEXTLENGTHEX lengthArgs{GTL_USECRLF | GTL_NUMCHARS, 1200};
    const LRESULT length = SendMessageW(Hwnd(), EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthArgs), 0);
    std::wstring text(static_cast<size_t>(length > 0 ? length : 0) + 1, L'\0');
    GETTEXTEX args{};
    args.cb = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    args.flags = GT_USECRLF;
    args.codepage = 1200;  // UTF-16
    const LRESULT n =
        SendMessageW(Hwnd(), EM_GETTEXTEX, reinterpret_cast<WPARAM>(&args), reinterpret_cast<LPARAM>(text.data()));
    // The text is cut to the number of characters copied, so no terminator stays in it.
    text.resize(static_cast<size_t>(n > 0 ? n : 0));
    size_t start = 0;
    // Split at each CRLF: "a\r\nb" gives {"a", "b"}, an empty text gives one empty line, and a
    // trailing break gives a last empty line.
    for (;;) {
        const size_t end = text.find(L"\r\n", start);
        lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos)
            break;
        start = end + 2;
    }
    return lines;
}

void RichText::OnFontChanged() {
    ApplyFormat();
}

void RichText::ApplyFormat() {
    if (!Hwnd())
        return;
    SendMessageW(Hwnd(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(format_.background));
    CHARFORMAT2W cf{};
    cf.cbSize = sizeof(cf);
    // The bold, italic and underline bits are in the mask while dwEffects is 0, so each is turned
    // off.
    cf.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
    cf.dwEffects = 0;                     // regular, and not CFE_AUTOCOLOR: our colour
    // 8 points become 160.
    cf.yHeight = format_.pointSize * 20;  // twips
    cf.bCharSet = format_.charset;
    cf.crTextColor = format_.color;
    // lstrcpynW stops at LF_FACESIZE characters including the terminator, so a longer face name is
    // cut.
    lstrcpynW(cf.szFaceName, format_.face.c_str(), LF_FACESIZE);
    // SCF_ALL formats the text already there, and SCF_DEFAULT the text added later.
    SendMessageW(Hwnd(), EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    SendMessageW(Hwnd(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf));
}

void PaintBox::Create(Window& parent, PaintFunction paint) {
    // Stored before the window is created, so the first paint finds it.
    paint_ = std::move(paint);
    RegisterWindowClass(kPaintBoxClass);
    CreateCustom(kPaintBoxClass, L"", WS_CHILD | WS_VISIBLE, 0, RECT{}, &parent);
    // Drawn off screen and copied at once, so that it never flickers.
    SetPaintMode(PaintMode::Buffered);
}

void PaintBox::OnPaint(HDC dc, const RECT& /*update*/) {
    // Without a function nothing is drawn here.
    if (paint_)
        paint_(dc, ClientRect(), *this);
}

// SetCursor answers the cursor it replaces, which the destructor puts back.
WaitCursor::WaitCursor() : previous_(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}

// A thread that had no cursor yet gets the arrow back rather than none at all.
WaitCursor::~WaitCursor() {
    SetCursor(previous_ ? previous_ : LoadCursorW(nullptr, IDC_ARROW));
}

}  // namespace pelmora::ui
