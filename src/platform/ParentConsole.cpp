/*
 * Attaches the process to its parent's console when stdout or stderr has no usable handle, then
 * reopens just those streams onto it.
 */
#include "platform/ParentConsole.h"

#include <windows.h>

#include <cstdio>

void attachParentConsole()
{
    const auto missing = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    };
    // Both are asked first because attaching may itself set the handles.
    const bool out = missing(STD_OUTPUT_HANDLE);
    const bool err = missing(STD_ERROR_HANDLE);
    if ((!out && !err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (out)
        std::freopen("CONOUT$", "w", stdout);
    if (err)
        std::freopen("CONOUT$", "w", stderr);
}
