#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/exception.h"

namespace ui {

class Form;

// The application object: its own top-level window without size (the owner of every form and
// the carrier of the task-bar button, shown with the first top-level form), the
// title, the message filter, the forms it owns, the message loop and the error box.
class Application {
public:
    using MessageFilter = std::function<void(MSG& message, bool& handled)>;

    static Application& Instance();

    // Prepares the application window; nothing visible happens.
    void Initialize(HINSTANCE instance);
    HINSTANCE ModuleInstance() const { return instance_; }
    HWND Handle() const { return handle_; }

    // The caption of the application window and of every message box the application shows.
    // Until set, the program file's name without its extension.
    void SetTitle(const std::string& title);
    const std::string& Title() const { return title_; }

    // Every message the loop takes from the queue passes the filter first; a message it marks
    // handled is neither translated nor dispatched. Setting a filter replaces the previous one.
    void SetMessageFilter(MessageFilter filter) { filter_ = std::move(filter); }

    // Creates a form of type T, storing it in `variable` before T's constructor runs, then runs
    // its creation handler (whose errors the error box shows). The first form created becomes
    // the main form once all that has finished. A constructor's error propagates.
    template <class T, class... Args>
    void CreateForm(T*& variable, Args&&... args);

    Form* MainForm() const { return mainForm_; }

    // Shows the main form and runs the message loop until a quit request; returns at once
    // when no form was created.
    void Run();
    // Asks the message loop to end.
    void Terminate();
    // Destroys the forms, last created first.
    void DestroyForms();

    // The error box: the error's text and a full stop, the title as caption, the error icon.
    void ShowException(const std::exception& error);
    // Runs an event handler, showing any error it raises in the error box.
    template <class F>
    void Guard(F&& handler);

private:
    Application() = default;
    void Adopt(std::unique_ptr<Form> form);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE instance_ = nullptr;
    HWND handle_ = nullptr;
    std::string title_;
    MessageFilter filter_;
    std::vector<std::unique_ptr<Form>> forms_;
    Form* mainForm_ = nullptr;
};

template <class T, class... Args>
void Application::CreateForm(T*& variable, Args&&... args) {
    // The variable names the form while its constructor runs, as handlers reached through it
    // (a timer tick inside a modal box of the creation handler) expect.
    void* storage = ::operator new(sizeof(T));
    variable = static_cast<T*>(storage);
    T* form = nullptr;
    try {
        form = new (storage) T(*this, std::forward<Args>(args)...);
    } catch (...) {
        ::operator delete(storage);
        variable = nullptr;
        throw;
    }
    Adopt(std::unique_ptr<Form>(form));
}

template <class F>
void Application::Guard(F&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

// Dispatches what arrives for `ms` milliseconds (INFINITE: without end), or until `wakeOn` is
// signalled when one is given, without the application's filter, as between two timer ticks;
// false once a quit request arrives.
bool PumpMessagesFor(DWORD ms, HANDLE wakeOn = nullptr);

}  // namespace ui
