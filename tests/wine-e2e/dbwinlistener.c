/* Listens to the debugger output of every process in the session, as a debug-output viewer
 * does: OutputDebugString writes into the shared DBWIN_BUFFER section when DBWIN_BUFFER_READY
 * is set and signals DBWIN_DATA_READY. Only one listener can hold the buffer at a time.
 *
 * Usage: dbwinlistener OUTPUT_FILE
 * Output, one flushed line each: "ready" once listening, then "<process id> <text>" per message,
 * without the text's trailing line feed. It runs until it is killed. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <string.h>

enum { SectionSize = 4096 };

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dbwinlistener OUTPUT_FILE\n");
        return 2;
    }
    FILE *output = fopen(argv[1], "w");
    if (!output) {
        fprintf(stderr, "dbwinlistener: cannot write %s\n", argv[1]);
        return 1;
    }
    HANDLE buffer_ready = CreateEventW(NULL, FALSE, FALSE, L"DBWIN_BUFFER_READY");
    HANDLE data_ready = CreateEventW(NULL, FALSE, FALSE, L"DBWIN_DATA_READY");
    SetLastError(ERROR_SUCCESS);
    HANDLE section = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, SectionSize,
                                        L"DBWIN_BUFFER");
    if (!buffer_ready || !data_ready || !section || GetLastError() == ERROR_ALREADY_EXISTS) {
        fprintf(stderr, "dbwinlistener: the debug buffer is missing or taken (%lu)\n",
                GetLastError());
        return 1;
    }
    const char *view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, SectionSize);
    if (!view) {
        fprintf(stderr, "dbwinlistener: MapViewOfFile failed (%lu)\n", GetLastError());
        return 1;
    }
    fputs("ready\n", output);
    fflush(output);

    for (;;) {
        SetEvent(buffer_ready);
        if (WaitForSingleObject(data_ready, INFINITE) != WAIT_OBJECT_0)
            return 1;
        DWORD pid;
        memcpy(&pid, view, sizeof pid);
        const char *text = view + sizeof pid;
        size_t length = strnlen(text, SectionSize - sizeof pid);
        while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
            --length;
        fprintf(output, "%lu %.*s\n", (unsigned long)pid, (int)length, text);
        fflush(output);
    }
}
