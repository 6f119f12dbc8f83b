// The legacy networking's script face: players, view ids, network views, the
// network manager's static calls and the bit stream of a serialization callback.
namespace OrvelEngine
{
    public enum NetworkConnectionError
    {
        NoError = 0,
        CreateSocketOrThreadFailure = -2,
        IncorrectParameters = -3,
        EmptyConnectTarget = -4,
        InternalDirectConnectFailed = -5,
        ConnectionFailed = 15,
        AlreadyConnectedToServer = 16,
        TooManyConnectedPlayers = 18,
        RSAPublicKeyMismatch = 21,
        ConnectionBanned = 22,
        InvalidPassword = 23,
        NATTargetNotConnected = 69,
        NATTargetConnectionLost = 71,
        NATPunchthroughFailed = 73,
    }

    public enum NetworkDisconnection
    {
        Disconnected = 19,
        LostConnection = 20,
    }

    public enum NetworkPeerType
    {
        Disconnected = 0,
        Server = 1,
        Client = 2,
    }

    public enum NetworkStateSynchronization
    {
        Off = 0,
        ReliableDeltaCompressed = 1,
        Unreliable = 2,
    }

    public partial struct NetworkPlayer
    {
        public NetworkPlayer(int playerIndex) { index = playerIndex; }
        public string ipAddress { get { return Internal_GetIPAddress(index); } }
        public int port { get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalPort() : Internal_GetPort(index); } }
        public string guid { get { return index == Internal_GetPlayerIndex() ? Internal_GetLocalGUID() : Internal_GetGUID(index); } }
        public string externalIP { get { return Internal_GetExternalIP(); } }
        public int externalPort { get { return Internal_GetExternalPort(); } }
        public override string ToString() { return index.ToString(); }
        public override int GetHashCode() { return index.GetHashCode(); }
        public override bool Equals(object other) { return other is NetworkPlayer && ((NetworkPlayer)other).index == index; }
        public static bool operator ==(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index == rhs.index; }
        public static bool operator !=(NetworkPlayer lhs, NetworkPlayer rhs) { return lhs.index != rhs.index; }
        public static implicit operator int(NetworkPlayer player) { return player.index; }
    }

    public partial struct NetworkViewID
    {
        public static NetworkViewID unassigned { get { NetworkViewID id; INTERNAL_get_unassigned(out id); return id; } }
        public override string ToString() { return INTERNAL_CALL_Internal_GetString(ref this); }
        public override int GetHashCode() { return a ^ b ^ c; }
        public override bool Equals(object other)
        {
            if (!(other is NetworkViewID))
                return false;
            NetworkViewID rhs = (NetworkViewID)other;
            return INTERNAL_CALL_Internal_Compare(ref this, ref rhs);
        }
        public static bool operator ==(NetworkViewID lhs, NetworkViewID rhs) { return INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }
        public static bool operator !=(NetworkViewID lhs, NetworkViewID rhs) { return !INTERNAL_CALL_Internal_Compare(ref lhs, ref rhs); }
        public bool isMine { get { return INTERNAL_CALL_Internal_IsMine(ref this); } }
        public NetworkPlayer owner { get { NetworkPlayer player; INTERNAL_CALL_Internal_GetOwner(ref this, out player); return player; } }
    }

    // The network view of a component's game object, as a script reaches it.
    public partial class Component
    {
        public NetworkView networkView { get { return (NetworkView)gameObject.GetComponent(typeof(NetworkView)); } }
    }

    // The component that makes a game object take part in the network: its
    // view id, the observed component whose state it synchronises, its group
    // and the players in its scope.
    public sealed partial class NetworkView : Behaviour
    {
        public NetworkViewID viewID
        {
            get { NetworkViewID id; Internal_GetViewID(out id); return id; }
            set { INTERNAL_CALL_Internal_SetViewID(this, ref value); }
        }
        public bool isMine { get { return viewID.isMine; } }
        public NetworkPlayer owner { get { return viewID.owner; } }
        public static NetworkView Find(NetworkViewID viewID) { return INTERNAL_CALL_Find(ref viewID); }
    }

    public sealed partial class Ping
    {
        internal System.IntPtr m_Ptr;
        ~Ping() { DestroyPing(); }
    }

    public sealed partial class Network
    {
        Network() { }

        public static NetworkConnectionError Connect(string IP, int remotePort)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, "");
        }
        public static NetworkConnectionError Connect(string IP, int remotePort, string password)
        {
            return Internal_ConnectToSingleIP(IP, remotePort, 0, password);
        }
        public static NetworkConnectionError Connect(string[] IPs, int remotePort)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, "");
        }
        public static NetworkConnectionError Connect(string[] IPs, int remotePort, string password)
        {
            return Internal_ConnectToIPs(IPs, remotePort, 0, password);
        }
        public static void Disconnect() { Disconnect(200); }
        public static NetworkPlayer player { get { return new NetworkPlayer(Internal_GetPlayer()); } }
        public static void RemoveRPCs(NetworkPlayer playerIndex) { Internal_RemoveRPCs(playerIndex, NetworkViewID.unassigned, 0xFFFFFFFFu); }
        public static void RemoveRPCs(NetworkPlayer playerIndex, int group) { Internal_RemoveRPCs(playerIndex, NetworkViewID.unassigned, 1u << group); }
        public static void RemoveRPCs(NetworkViewID viewID) { Internal_RemoveRPCs(new NetworkPlayer(-1), viewID, 0xFFFFFFFFu); }
        public static void RemoveRPCsInGroup(int group) { Internal_RemoveRPCs(new NetworkPlayer(-1), NetworkViewID.unassigned, 1u << group); }
        static void Internal_RemoveRPCs(NetworkPlayer playerIndex, NetworkViewID viewID, uint channelMask)
        {
            INTERNAL_CALL_Internal_RemoveRPCs(playerIndex, ref viewID, channelMask);
        }
        public static void SetSendingEnabled(int group, bool enabled) { Internal_SetSendingGlobal(group, enabled); }
        public static void SetSendingEnabled(NetworkPlayer player, int group, bool enabled) { Internal_SetSendingSpecific(player, group, enabled); }
        public static double time { get { double t; Internal_GetTime(out t); return t; } }
    }

    public sealed partial class BitStream
    {
        public void Serialize(ref bool value)
        {
            int flag = value ? 1 : 0;
            Serializeb(ref flag);
            value = flag != 0;
        }
        public void Serialize(ref char value) { Serializec(ref value); }
        public void Serialize(ref short value) { Serializes(ref value); }
        public void Serialize(ref int value) { Serializei(ref value); }
        public void Serialize(ref float value) { Serializef(ref value, 0.00001f); }
        public void Serialize(ref float value, float maxDelta) { Serializef(ref value, maxDelta); }
        public void Serialize(ref Quaternion value) { INTERNAL_CALL_Serializeq(this, ref value, 0.00001f); }
        public void Serialize(ref Quaternion value, float maxDelta) { INTERNAL_CALL_Serializeq(this, ref value, maxDelta); }
        public void Serialize(ref Vector3 value) { INTERNAL_CALL_Serializev(this, ref value, 0.00001f); }
        public void Serialize(ref Vector3 value, float maxDelta) { INTERNAL_CALL_Serializev(this, ref value, maxDelta); }
        public void Serialize(ref NetworkViewID viewID) { INTERNAL_CALL_Serializen(this, ref viewID); }
    }
}
