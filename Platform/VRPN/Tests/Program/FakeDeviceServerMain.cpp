// The device server of the cluster scene: serves one analog device on
// 127.0.0.1 and sends its channel values every 10 ms to whoever subscribed.
//   FakeDeviceServer <port> <device> <channel 0 value> [more channel values...]
// Prints "FakeDeviceServer: listening <port>", then one
// "FakeDeviceServer: subscribers <device> <count>" line whenever the count
// changes. Stops when its standard input closes or after 60 s.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

#include "Platform/VRPN/Tests/FakeDeviceServer.h"

int main(int argc, char** argv)
{
    if (argc < 4)
    {
        fprintf(stderr, "usage: %s <port> <device> <channel values...>\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const std::string device = argv[2];
    std::vector<double> channels;
    for (int i = 3; i < argc; ++i)
        channels.push_back(atof(argv[i]));

    FakeDeviceServer server;
    if (port < 0 || port > 65535 || !server.Start((uint16_t)port))
    {
        fprintf(stderr, "FakeDeviceServer: cannot bind 127.0.0.1:%d\n", port);
        return 1;
    }
    printf("FakeDeviceServer: listening %u\n", (unsigned)server.Port());
    fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    int reported = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
    {
        pollfd input = {STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 0) > 0)
        {
            char byte;
            if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 || read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
        server.PollFor(10);
        const int count = server.SubscriberCount(device);
        if (count != reported)
        {
            reported = count;
            printf("FakeDeviceServer: subscribers %s %d\n", device.c_str(), count);
            fflush(stdout);
        }
        server.SendAnalog(device, channels);
    }
    printf("FakeDeviceServer: done\n");
    return 0;
}
