using System;
using OrvelEngine.Networking;

// The managed side of the QNET binding benchmark: messages of 100 bytes sent
// from one host and taken by Receive, a hundred at a time.
namespace QNETBench
{
    public static class Calls
    {
        static readonly byte[] s_Message = new byte[100];
        static readonly byte[] s_Buffer = new byte[128];

        /// Sends count messages on channel 0 and receives them; the number received.
        public static int SendAndReceive(int host, int connection, int count)
        {
            int received = 0;
            for (int sent = 0; sent < count; sent += 100)
            {
                byte error;
                for (int i = 0; i < 100; ++i)
                    NetworkTransport.Send(host, connection, 0, s_Message, s_Message.Length, out error);
                received += ReceiveUpTo(100);
            }
            return received;
        }

        // Stops early once nothing came for 200 ms (a datagram may be lost).
        static int ReceiveUpTo(int wanted)
        {
            int got = 0;
            int quietSince = Environment.TickCount;
            while (got < wanted && Environment.TickCount - quietSince < 200)
            {
                int host, connection, channel, size;
                byte error;
                int type = NetworkTransport.Receive(out host, out connection, out channel, s_Buffer, s_Buffer.Length,
                                                    out size, out error);
                if (type == (int)NetworkEventType.DataEvent)
                {
                    got++;
                    quietSince = Environment.TickCount;
                }
            }
            return got;
        }
    }
}
