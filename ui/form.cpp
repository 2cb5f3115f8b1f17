/*
 * Wraps one Win32 window whose creation waits for the first Handle() call; until then bounds,
 * caption and styles live in members, from which CreateHandle builds it. WindowProc ties the
 * window to its object through a window property, set at WM_NCCREATE and removed at WM_NCDESTROY.
 * In between, messages go to Dispatch, which offers them to the virtual HandleMessage first, then
 * runs the matching event binding through Application::Guard or leaves the message to
 * DefWindowProcW. Closing hides a form or ends the application, while the window itself is
 * destroyed with the object.
 */
#include "ui/form.h"

#include <windowsx.h>

#include "base/exception.h"
#include "ui/application.h"

namespace ui {

namespace {

constexpr wchar_t kFormProperty[] = L"vz.form";

ShiftState ShiftFromMouse(WPARAM keys) {
    ShiftState shift;
    shift.Shift = (keys & MK_SHIFT) != 0;
    shift.Ctrl = (keys & MK_CONTROL) != 0;
    // Mouse messages carry Shift, Ctrl and the buttons in wParam but not Alt, so Alt comes from
    // the key state, which is negative while the key is down.
    shift.Alt = GetKeyState(VK_MENU) < 0;
    shift.Left = (keys & MK_LBUTTON) != 0;
    shift.Right = (keys & MK_RBUTTON) != 0;
    shift.Middle = (keys & MK_MBUTTON) != 0;
    return shift;
}

ShiftState ShiftFromKeyboard() {
    ShiftState shift;
    shift.Shift = GetKeyState(VK_SHIFT) < 0;
    shift.Ctrl = GetKeyState(VK_CONTROL) < 0;
    shift.Alt = GetKeyState(VK_MENU) < 0;
    return shift;
}

MouseButton ButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return MouseButton::Left;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return MouseButton::Right;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            return MouseButton::Middle;
        default:
            return MouseButton::Other;
    }
}

}  // namespace

// caption_ copies the member className_, not the moved-from parameter; this relies on className_
// being declared before caption_.
Form::Form(Application& application, std::wstring className)
    : application_(application), className_(std::move(className)), caption_(className_) {
    // A form without a caption of its own shows its name, which is its class name less the "T".
    if (!caption_.empty() && caption_.front() == L'T') caption_.erase(0, 1);
}

Form::~Form() {
    // DestroyWindow sends its messages before it returns, and WM_NCDESTROY clears handle_. The
    // derived part of the object is already gone, so these messages reach Form::HandleMessage and
    // not an override.
    if (handle_) DestroyWindow(handle_);
}

HWND Form::Handle() {
    if (!handle_) CreateHandle();
    return handle_;
}

void Form::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) MoveWindow(handle_, left_, top_, width_, height_, TRUE);
}

void Form::SetClientSize(int32_t width, int32_t height) {
    // An existing window is asked for its real styles, since CreateParamsHook may have changed
    // them from what StyleFor and ExStyleFor give.
    const DWORD style =
        handle_ ? static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE)) : StyleFor();
    const DWORD exStyle =
        handle_ ? static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE)) : ExStyleFor();
    RECT rect = {0, 0, width, height};
    // The call grows the rectangle outwards, so left and top turn negative. If 200 x 100 becomes
    // {-3, -22, 203, 103}, the window is 206 wide and 125 high.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    SetBounds(left_, top_, rect.right - rect.left, rect.bottom - rect.top);
}

void Form::SetCaption(const std::wstring& caption) {
    caption_ = caption;
    if (handle_) SetWindowTextW(handle_, caption_.c_str());
}

void Form::Show() {
    HWND window = Handle();
    const bool topLevel = !(GetWindowLongW(window, GWL_STYLE) & WS_CHILD);
    if (topLevel) {
        // The application's own window carries the run's task-bar button; it has no size, so
        // showing it shows nothing else.
        SetWindowPos(Owner().Handle(), nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(window, SW_SHOWNORMAL);
    if (topLevel) BringWindowToTop(window);
}

void Form::Hide() {
    if (handle_) ShowWindow(handle_, SW_HIDE);
}

bool Form::Visible() const { return handle_ && IsWindowVisible(handle_); }

bool Form::CloseQuery() {
    // Starts as true, so a form without a handler may close; a handler refuses by setting it to
    // false.
    bool canClose = true;
    if (OnCloseQuery) OnCloseQuery(canClose);
    return canClose;
}

void Form::Close() {
    if (!CloseQuery()) return;
    if (application_.MainForm() == this) {
        application_.Terminate();
    } else {
        // Hiding keeps the window and its controls, so a later Show brings back the same state.
        Hide();
    }
}

void Form::AfterConstruction() {
    if (OnCreate) application_.Guard(OnCreate);
}

void Form::BeforeDestruction() {
    if (OnDestroy) application_.Guard(OnDestroy);
}

Form* Form::FromWindow(HWND window) {
    if (!window) return nullptr;
    HWND root = GetAncestor(window, GA_ROOT);
    // The window itself is tried before its top-level ancestor, so a form embedded as a child is
    // found as itself and not as the form around it. Parents in between are not looked at.
    for (HWND candidate : {window, root}) {
        if (auto* form = static_cast<Form*>(GetPropW(candidate, kFormProperty))) return form;
    }
    return nullptr;
}

bool Form::PreTranslate(MSG&) { return false; }

void Form::CreateParamsHook(CreateParams&) {}

bool Form::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

DWORD Form::StyleFor() const {
    // Neither style has WS_VISIBLE, so a new window stays hidden until Show unless the hook adds
    // it.
    if (borderStyle_ == BorderStyle::None) return WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
}

DWORD Form::ExStyleFor() const {
    return borderStyle_ == BorderStyle::Dialog ? WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE : 0;
}

void Form::RegisterClassOnce(UINT style) {
    WNDCLASSEXW existing = {};
    existing.cbSize = sizeof(existing);
    // The class outlives a single window, so a second form with the same class name reuses it,
    // together with the class style given the first time.
    if (GetClassInfoExW(application_.ModuleInstance(), className_.c_str(), &existing)) return;
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = style;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = application_.ModuleInstance();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(application_.ModuleInstance(), MAKEINTRESOURCEW(100));
    // A system colour used as a class brush is passed as its index plus one, so that index 0 is
    // not taken for a null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = className_.c_str();
    RegisterClassExW(&windowClass);
}

void Form::CreateHandle() {
    CreateParams params;
    params.ClassName = className_;
    params.Caption = caption_;
    params.Style = StyleFor();
    params.ExStyle = ExStyleFor();
    params.X = left_;
    params.Y = top_;
    params.Width = width_;
    params.Height = height_;
    params.Parent = application_.Handle();
    // Runs after the defaults are filled in and before anything is registered or created, so the
    // hook's changes win.
    CreateParamsHook(params);

    RegisterClassOnce(params.ClassStyle);
    // The last argument hands this object to WindowProc, which stores handle_ during WM_NCCREATE.
    // Handle() therefore already works for messages sent while this call is still running, and
    // nothing is assigned afterwards.
    HWND window = CreateWindowExW(params.ExStyle, params.ClassName.c_str(), params.Caption.c_str(),
                                  params.Style, params.X, params.Y, params.Width, params.Height,
                                  params.Parent, nullptr, application_.ModuleInstance(), this);
    if (!window) throw vz::Exception("ウィンドウの作成に失敗しました");
    if (stayOnTop_ && !(params.Style & WS_CHILD)) {
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetPropW(window, kFormProperty, form);
    }
    auto* form = static_cast<Form*>(GetPropW(window, kFormProperty));
    // Some messages, such as WM_GETMINMAXINFO, can arrive before WM_NCCREATE, when no form is
    // attached yet.
    if (!form) return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window gets. It bypasses Dispatch, and clearing handle_ keeps the
    // destructor from destroying the window again and lets Handle() create a new one.
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kFormProperty);
        form->handle_ = nullptr;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return form->Dispatch(message, wParam, lParam);
}

LRESULT Form::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleMessage(message, wParam, lParam, result)) return result;
    Application& app = application_;
    switch (message) {
        case WM_CLOSE:
            app.Guard([this] { Close(); });
            // Returning here keeps DefWindowProcW from destroying the window, which Close may have
            // merely hidden or left open.
            return 0;
        case WM_QUERYENDSESSION: {
            bool canClose = true;
            // Asks the query alone; nothing is hidden or terminated at this point.
            app.Guard([&] { canClose = CloseQuery(); });
            return canClose;
        }
        case WM_MOUSEMOVE:
            if (OnMouseMove) {
                app.Guard([&] {
                    // The coordinates are signed 16-bit values and can be negative while the mouse
                    // is captured: 0xFFFB is -5, where LOWORD would give 65531.
                    OnMouseMove(ShiftFromMouse(wParam), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                });
            }
            return 0;
        // The class takes double clicks, so the second press of one comes as a double-click
        // message: it is a press all the same.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
        case WM_XBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
        case WM_XBUTTONDBLCLK:
            if (OnMouseDown) {
                app.Guard([&] {
                    // For the X buttons the high word of wParam names the button, so the key flags
                    // are taken from the low word alone. ButtonOf reports these buttons as Other.
                    OnMouseDown(ButtonOf(message), ShiftFromMouse(GET_KEYSTATE_WPARAM(wParam)),
                                GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                });
            }
            return message == WM_XBUTTONDOWN || message == WM_XBUTTONDBLCLK ? TRUE : 0;
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            uint16_t key = static_cast<uint16_t>(wParam);
            // The handler gets the key by reference and swallows it by setting it to 0. Any other
            // value goes on to DefWindowProcW, which keeps system keys such as Alt+F4 working.
            if (OnKeyDown) app.Guard([&] { OnKeyDown(key, ShiftFromKeyboard()); });
            if (key == 0) return 0;
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(handle_, message, wParam, lParam);
}

}  // namespace ui
