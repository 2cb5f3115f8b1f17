#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace ui {

class Application;

enum class MouseButton { Left, Right, Middle, Other };

// Which modifier keys and mouse buttons were down with an input event (MK_* / key states).
struct ShiftState {
    bool Shift = false, Ctrl = false, Alt = false;
    bool Left = false, Right = false, Middle = false;
};

// What the window is created with; a form's hook may change any of it before creation.
struct CreateParams {
    std::wstring ClassName;
    std::wstring Caption;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    UINT ClassStyle = CS_DBLCLKS;  // the window class's style, given when it is first registered
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    HWND Parent = nullptr;  // the owner of a pop-up, the parent of a child
};

enum class BorderStyle { None, Dialog };

// A top-level window built from its form description: the application owns it, its window
// is created when first needed, and its events are bound to handlers that run guarded, so an
// error in one is shown in the error box and the program carries on.
class Form {
public:
    Form(Application& application, std::wstring className);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Application& Owner() const { return application_; }

    // The window, created on first use.
    HWND Handle();
    bool HandleAllocated() const { return handle_ != nullptr; }

    // Bounds of the whole window in its parent's (or the screen's) pixels.
    int32_t Left() const { return left_; }
    int32_t Top() const { return top_; }
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);
    // Sizes the window so that its client area has this size under its style.
    void SetClientSize(int32_t width, int32_t height);

    void SetCaption(const std::wstring& caption);
    void SetBorderStyle(BorderStyle style) { borderStyle_ = style; }
    // Made topmost right after its window is created, without moving, sizing or activating.
    void SetStayOnTop(bool stayOnTop) { stayOnTop_ = stayOnTop; }

    void Show();
    void Hide();
    bool Visible() const;
    // The close request: asks the close query; if it allows, the main form ends the
    // application and any other form is hidden.
    void Close();
    // The close query alone: whether the form may close now.
    bool CloseQuery();

    // Event bindings of the form description.
    std::function<void()> OnCreate;
    std::function<void()> OnDestroy;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(ShiftState, int32_t x, int32_t y)> OnMouseMove;
    std::function<void(MouseButton, ShiftState, int32_t x, int32_t y)> OnMouseDown;
    std::function<void(uint16_t& key, ShiftState)> OnKeyDown;

    // Called by the application around the form's life.
    void AfterConstruction();
    void BeforeDestruction();

    // The form whose window is, or contains, this window; null for windows of no form.
    static Form* FromWindow(HWND window);
    // A chance to take a queued message before it is translated and dispatched (dialog
    // keys, for example); return true when it was taken.
    virtual bool PreTranslate(MSG& message);

protected:
    // The creation-parameters hook, called each time the window is about to be created.
    virtual void CreateParamsHook(CreateParams& params);
    // Messages the form does not take itself go here first; return true when handled.
    virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateHandle();
    void RegisterClassOnce(UINT style);
    DWORD StyleFor() const;
    DWORD ExStyleFor() const;

    Application& application_;
    std::wstring className_;
    std::wstring caption_;
    HWND handle_ = nullptr;
    int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    BorderStyle borderStyle_ = BorderStyle::Dialog;
    bool stayOnTop_ = false;
};

}  // namespace ui
