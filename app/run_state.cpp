/*
 * Defines the start-up state; until set, it means configuration without window or mutex.
 */
#include "app/run_state.h"

namespace app {

TRunMode RunMode = rmConfigure;
HWND PreviewWnd = nullptr;
HANDLE MutexHandle = nullptr;

}  // namespace app
