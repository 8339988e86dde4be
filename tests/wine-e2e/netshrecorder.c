/* Stands in for netsh.exe in a test's Wine prefix, whose own netsh does nothing with firewall
 * rules: it records the command line each run gets, so the tests see what the installer asks
 * Windows to do.
 *
 * Output: one line per run, in UTF-8, appended to a file beside the executable with the
 * extension .log (netsh.log in system32). The exit code is 0, as netsh's on success. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

int main(void)
{
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    if (length < 4 || length >= MAX_PATH)
        return 1;
    wcscpy(path + length - 4, L".log");

    /* The arguments alone: what follows the program's name, quoted or not. */
    const wchar_t *arguments = GetCommandLineW();
    const int quoted = *arguments == L'"';
    for (++arguments; *arguments && (quoted ? *arguments != L'"' : *arguments != L' ');)
        ++arguments;
    if (*arguments == L'"')
        ++arguments;
    while (*arguments == L' ')
        ++arguments;

    char utf8[8192];
    if (!WideCharToMultiByte(CP_UTF8, 0, arguments, -1, utf8, sizeof utf8, NULL, NULL))
        return 1;
    FILE *log = _wfopen(path, L"ab");
    if (!log)
        return 1;
    fprintf(log, "%s\n", utf8);
    fclose(log);
    return 0;
}
