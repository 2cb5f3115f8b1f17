// saver_send_message HWND MSG WPARAM LPARAM: sends the message (waiting up to 60 s) and prints
// {"result":N}; exits with 1 when the window does not answer.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: saver_send_message HWND MSG WPARAM LPARAM\n");
        return 2;
    }
    auto number = [](const char* text) { return std::strtoull(text, nullptr, 0); };
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(number(argv[1])));
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, static_cast<UINT>(number(argv[2])),
                             static_cast<WPARAM>(number(argv[3])),
                             static_cast<LPARAM>(number(argv[4])), SMTO_NORMAL, 60000, &result)) {
        std::fprintf(stderr, "no answer from the window\n");
        return 1;
    }
    std::printf("{\"result\":%lu}\n", static_cast<unsigned long>(result));
    return 0;
}
