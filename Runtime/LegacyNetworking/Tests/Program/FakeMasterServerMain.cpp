// The master server of the network scene: keeps the hosts that register on
// 127.0.0.1 and answers host-list queries, giving each new host its row
// identifier.
//   FakeMasterServer <port>
// Prints "FakeMasterServer: listening <port>", one
// "FakeMasterServer: host <game type> "<game name>" port <port> players <connected>/<limit>"
// line whenever a host's row is made or changed and one
// "FakeMasterServer: queries <count>" line per query. Stops when its standard
// input closes or after 60 s.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <poll.h>
#include <unistd.h>

#include "Runtime/LegacyNetworking/Tests/FakeMasterServer.h"

namespace
{
void PrintHost(const std::string& gameType, const FakeMasterServer::Host& host)
{
    printf("FakeMasterServer: host %s \"%s\" port %d players %d/%d\n", gameType.c_str(), host.Text("Game name").c_str(),
           (int)host.Number("Port"), (int)host.Number("Connected players"), (int)host.Number("Player limit"));
    fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        fprintf(stderr, "usage: %s <port>\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    FakeMasterServer server;
    server.identifyNewHosts = true;
    server.onHostChanged = &PrintHost;
    if (port < 0 || port > 65535 || !server.Start((uint16_t)port))
    {
        fprintf(stderr, "FakeMasterServer: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }
    printf("FakeMasterServer: listening %u\n", (unsigned)server.Port());
    fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    int reported = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    {
        pollfd input = { STDIN_FILENO, POLLIN, 0 };
        if (poll(&input, 1, 0) > 0)
        {
            char byte;
            if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
        server.PollFor(10);
        if (server.Queries() != reported)
        {
            reported = server.Queries();
            printf("FakeMasterServer: queries %d\n", reported);
            fflush(stdout);
        }
    }
    printf("FakeMasterServer: done\n");
    return 0;
}
