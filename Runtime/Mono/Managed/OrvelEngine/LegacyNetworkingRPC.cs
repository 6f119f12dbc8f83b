// The legacy networking's script calls between peers: RPCs of a network view
// (by mode or to one player), what the receiving method may learn about the
// call, and objects instantiated and destroyed on every peer.
namespace OrvelEngine
{
    public enum RPCMode
    {
        Server = 0,
        Others = 1,
        OthersBuffered = 5,
        All = 2,
        AllBuffered = 6,
    }

    // Filled by the receiving peer; laid out as the engine's record (time,
    // sender, view id).
    public partial struct NetworkMessageInfo
    {
#pragma warning disable 0649 // filled by the engine
        double m_TimeStamp;
        NetworkPlayer m_Sender;
        NetworkViewID m_ViewID;
#pragma warning restore 0649

        public double timestamp { get { return m_TimeStamp; } }
        public NetworkPlayer sender { get { return m_Sender; } }
        // The receiving view's id (the zero id for OnNetworkInstantiate).
        public NetworkViewID viewID { get { return m_ViewID; } }
        // The receiving view; null when there is none, as for OnNetworkInstantiate
        // (a lookup of the zero id could find a view whose id was never set).
        public NetworkView networkView
        {
            get { return m_ViewID == NetworkViewID.unassigned ? NullNetworkView() : NetworkView.Find(m_ViewID); }
        }
    }

    public sealed partial class NetworkView : Behaviour
    {
        public void RPC(string name, RPCMode mode, params object[] args) { Internal_RPC(this, name, mode, args); }
        public void RPC(string name, NetworkPlayer target, params object[] args) { Internal_RPC_Target(this, name, target, args); }
    }

    public sealed partial class Network
    {
        public static Object Instantiate(Object prefab, Vector3 position, Quaternion rotation, int group)
        {
            return INTERNAL_CALL_Instantiate(prefab, ref position, ref rotation, group);
        }
        public static void Destroy(NetworkViewID viewID) { INTERNAL_CALL_Destroy(ref viewID); }
        // Destroys on every peer the game object of a network view: the view
        // given, else the first view of the game object given or of the given
        // component's game object.
        public static void Destroy(Object target)
        {
            NetworkView view = target as NetworkView;
            if (view == null)
            {
                GameObject go = target as GameObject;
                if (go == null && target is Component)
                    go = ((Component)target).gameObject;
                if (go != null)
                    view = go.GetComponent(typeof(NetworkView)) as NetworkView;
            }
            if (view == null)
            {
                Debug.LogError("Couldn't destroy object because the associate network view was not found");
                return;
            }
            Destroy(view.viewID);
        }
        public static NetworkViewID AllocateViewID()
        {
            NetworkViewID viewID;
            Internal_AllocateViewID(out viewID);
            return viewID;
        }
    }
}
