/* A minimal X session manager (XSMP, through libSM and libICE), enough to take a program through
 * the end of a session as a desktop's session manager does at logout.
 *
 * Usage: sessionmanager
 * It listens, prints "listening SESSION_MANAGER-VALUE" and then one flushed line per event:
 *   registered                      a client registered
 *   interact-request                the client asked to interact with the user (granted)
 *   interact-done CANCEL            ... and finished, 1 when it cancelled the shutdown
 *   save-yourself-done SUCCESS      the client finished saving
 *   restart-hint N                  the client's RestartStyleHint property
 *   closed                          the client closed its connection or went away
 * Commands on standard input, one a line:
 *   logout    SaveYourself as for a logout: both kinds of data, shutdown, any interaction
 *   die       Die
 * It ends when standard input does. Its sockets are made under /tmp: run it with a /tmp of its
 * own. */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Caps simultaneous ICE connections; it also sizes poll's array, and a connection accepted beyond
   it is closed at once. */
#define MAX_CONNECTIONS 8

/* NULL marks a free slot; the accept loop fills slots, and close_connection or drop empties them. */
static IceConn connections[MAX_CONNECTIONS];
/* The client that logout and die act on; NULL when none is registered or it has closed. A second
   registration replaces the first. */
static SmsConn client;

static void report(const char *line)
{
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

static Status register_client(SmsConn conn, SmPointer data, char *previous_id)
{
    (void)data;
    (void)previous_id;
    /* Falls back to a fixed ID when none is generated; previous_id is ignored, so a resuming
       client still gets a new ID. */
    char *id = SmsGenerateClientID(conn);
    SmsRegisterClientReply(conn, id ? id : "1tamblex-test-client");
    free(id);
    client = conn;
    report("registered");
    return 1;
}

static void interact_request(SmsConn conn, SmPointer data, int dialog_type)
{
    (void)data;
    (void)dialog_type;
    report("interact-request");
    /* Interaction is granted at once, since no other client waits. */
    SmsInteract(conn);
}

static void interact_done(SmsConn conn, SmPointer data, Bool cancel)
{
    (void)conn;
    (void)data;
    report(cancel ? "interact-done 1" : "interact-done 0");
}

/* A client's own request for a SaveYourself gets no response and is not reported. */
static void save_yourself_request(SmsConn conn, SmPointer data, int save_type, Bool shutdown,
                                  int interact_style, Bool fast, Bool global)
{
    (void)conn, (void)data, (void)save_type, (void)shutdown, (void)interact_style, (void)fast,
        (void)global;
}

static void save_yourself_phase2_request(SmsConn conn, SmPointer data)
{
    (void)data;
    /* Phase 2 is granted at once, since no other client has a phase 1 to finish. */
    SmsSaveYourselfPhase2(conn);
}

static void save_yourself_done(SmsConn conn, SmPointer data, Bool success)
{
    (void)conn;
    (void)data;
    report(success ? "save-yourself-done 1" : "save-yourself-done 0");
}

static void close_connection(SmsConn conn, SmPointer data, int count, char **reasons)
{
    (void)data;
    /* The reasons are freed even though they are not reported. */
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    /* The ICE connection is fetched before SmsCleanUp releases conn; with shutdown negotiation
       off, IceCloseConnection closes it without asking the peer. */
    SmsCleanUp(conn);
    if (conn == client)
        client = NULL;
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    /* Clearing the slot lets the main loop see, after IceProcessMessages, that the connection is
       gone and must not be touched. */
    for (int i = 0; i < MAX_CONNECTIONS; ++i)
        if (connections[i] == ice)
            connections[i] = NULL;
    report("closed");
}

static void set_properties(SmsConn conn, SmPointer data, int count, SmProp **properties)
{
    (void)conn;
    (void)data;
    /* Only a RestartStyleHint with exactly one non-empty value is reported, as its first byte: a
       byte of 2 prints restart-hint 2. Every property and the array are freed here. */
    for (int i = 0; i < count; ++i) {
        SmProp *property = properties[i];
        if (strcmp(property->name, SmRestartStyleHint) == 0 && property->num_vals == 1 &&
            property->vals[0].length >= 1) {
            char line[32];
            snprintf(line, sizeof line, "restart-hint %d",
                     ((unsigned char *)property->vals[0].value)[0]);
            report(line);
        }
        SmFreeProperty(property);
    }
    free(properties);
}

static void delete_properties(SmsConn conn, SmPointer data, int count, char **names)
{
    (void)conn;
    (void)data;
    /* No properties are kept, so the names are only freed. */
    for (int i = 0; i < count; ++i)
        free(names[i]);
    free(names);
}

static void get_properties(SmsConn conn, SmPointer data)
{
    (void)data;
    /* Always answers with no properties, since set_properties keeps none. */
    SmsReturnProperties(conn, 0, NULL);
}

static Status new_client(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                         char **failure)
{
    (void)conn;
    (void)data;
    (void)failure;
    /* Every new client gets the same handlers, and the mask lists each callback set here. */
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = register_client;
    callbacks->interact_request.callback = interact_request;
    callbacks->interact_done.callback = interact_done;
    callbacks->save_yourself_request.callback = save_yourself_request;
    callbacks->save_yourself_phase2_request.callback = save_yourself_phase2_request;
    callbacks->save_yourself_done.callback = save_yourself_done;
    callbacks->close_connection.callback = close_connection;
    callbacks->set_properties.callback = set_properties;
    callbacks->delete_properties.callback = delete_properties;
    callbacks->get_properties.callback = get_properties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    return 1;
}

/* Anyone who can reach the sockets may connect: they live in the test's own namespaces. */
static Bool any_host(char *host)
{
    (void)host; /* libICE frees it */
    return True;
}

/* libICE's default ends the process when a client goes away. */
static void ignore_io_error(IceConn ice)
{
    (void)ice;
}

/* Clears the slot before closing, so no later pass reaches a closed connection; reports closed
   only when the connection carried the registered client, cleaning up that client first. */
static void drop(int index)
{
    IceConn ice = connections[index];
    connections[index] = NULL;
    if (client && SmsGetIceConnection(client) == ice) {
        SmsCleanUp(client);
        client = NULL;
        report("closed");
    }
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
}

static void command(const char *line)
{
    /* Without a registered client, a command is reported on standard error and dropped. */
    if (!client) {
        fprintf(stderr, "sessionmanager: no client for %s\n", line);
        return;
    }
    if (strcmp(line, "logout") == 0)
        SmsSaveYourself(client, SmSaveBoth, True, SmInteractStyleAny, False);
    else if (strcmp(line, "die") == 0)
        SmsDie(client);
    else
        fprintf(stderr, "sessionmanager: unknown command %s\n", line);
}

int main(void)
{
    char error[256];
    /* Set before anything else so that a vanishing client does not end the process; failures show
       up instead in IceProcessMessages' result or the connection status. */
    IceSetIOErrorHandler(ignore_io_error);
    if (!SmsInitialize("tamblex-tests", "1.0", new_client, NULL, any_host, sizeof error, error)) {
        fprintf(stderr, "sessionmanager: SmsInitialize: %s\n", error);
        return 1;
    }
    int listen_count = 0;
    IceListenObj *listeners = NULL;
    if (!IceListenForConnections(&listen_count, &listeners, sizeof error, error)) {
        fprintf(stderr, "sessionmanager: IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < listen_count; ++i)
        IceSetHostBasedAuthProc(listeners[i], any_host);
    char *ids = IceComposeNetworkIdList(listen_count, listeners);
    printf("listening %s\n", ids);
    fflush(stdout);
    free(ids);

    char input[256];
    size_t input_length = 0;
    for (;;) {
        /* Room for standard input, at most 16 listeners and every connection slot; listeners past
           the sixteenth are never polled. */
        struct pollfd fds[1 + 16 + MAX_CONNECTIONS];
        int count = 0;
        fds[count++] = (struct pollfd){.fd = STDIN_FILENO, .events = POLLIN};
        int listen_first = count;
        for (int i = 0; i < listen_count && i < 16; ++i)
            fds[count++] =
                (struct pollfd){.fd = IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        int connection_first = count;
        /* Maps each polled connection back to its slot, since empty slots are skipped: with slots
           0 and 3 in use, the first two connection entries map to 0 and 3. */
        int indices[MAX_CONNECTIONS];
        for (int i = 0; i < MAX_CONNECTIONS; ++i) {
            if (!connections[i])
                continue;
            indices[count - connection_first] = i;
            fds[count++] =
                (struct pollfd){.fd = IceConnectionNumber(connections[i]), .events = POLLIN};
        }
        /* A failed poll, such as one interrupted by a signal, rebuilds the set and polls again. */
        if (poll(fds, count, -1) < 0)
            continue;

        if (fds[0].revents) {
            ssize_t length =
                read(STDIN_FILENO, input + input_length, sizeof input - 1 - input_length);
            /* End of file or a read error ends the program. */
            if (length <= 0)
                break;
            input_length += (size_t)length;
            char *end;
            /* Each complete line runs as a command and is shifted out, while a partial line waits
               for more input: logout\ndi runs logout and keeps di. */
            while ((end = memchr(input, '\n', input_length))) {
                *end = 0;
                command(input);
                input_length -= (size_t)(end + 1 - input);
                memmove(input, end + 1, input_length);
            }
            /* A full buffer with no newline is discarded, so a line of 255 bytes or more never
               runs whole. */
            if (input_length == sizeof input - 1)
                input_length = 0;
        }
        for (int i = listen_first; i < connection_first; ++i) {
            if (!fds[i].revents)
                continue;
            IceAcceptStatus status;
            IceConn ice = IceAcceptConnection(listeners[i - listen_first], &status);
            if (!ice)
                continue;
            int slot = 0;
            while (slot < MAX_CONNECTIONS && connections[slot])
                ++slot;
            /* With every slot in use, the new connection is closed at once. */
            if (slot == MAX_CONNECTIONS) {
                IceCloseConnection(ice);
                continue;
            }
            connections[slot] = ice;
        }
        for (int i = connection_first; i < count; ++i) {
            if (!fds[i].revents)
                continue;
            int index = indices[i - connection_first];
            IceConn ice = connections[index];
            if (!ice)
                continue; /* closed by a callback of an earlier one */
            /* close_connection may already have cleared the slot, so drop runs only if the slot
               still holds the connection. */
            if (IceProcessMessages(ice, NULL, NULL) == IceProcessMessagesIOError) {
                if (connections[index])
                    drop(index);
                continue;
            }
            if (!connections[index])
                continue; /* closed by the client's request */
            /* A connection that is still being set up can end up rejected or failed without an I/O
               error from IceProcessMessages, so those are dropped here. */
            IceConnectStatus state = IceConnectionStatus(ice);
            if (state == IceConnectRejected || state == IceConnectIOError)
                drop(index);
        }
    }
    return 0;
}
