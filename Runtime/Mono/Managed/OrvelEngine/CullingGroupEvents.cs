using System;
using System.Runtime.InteropServices;

namespace OrvelEngine
{
    // One change of a sphere's state: its index, then the state bytes before
    // and after (bit 7 visible, bits 0-6 the distance band), as native code
    // writes the record.
    [StructLayout(LayoutKind.Sequential)]
    public struct CullingGroupEvent
    {
        const byte kIsVisibleMask = 1 << 7;
        const byte kDistanceMask = (1 << 7) - 1;

        int m_Index;
        byte m_PrevState;
        byte m_ThisState;
        byte m_Padding0;
        byte m_Padding1;

        public int index { get { return m_Index; } }
        public bool isVisible { get { return (m_ThisState & kIsVisibleMask) != 0; } }
        public bool wasVisible { get { return (m_PrevState & kIsVisibleMask) != 0; } }
        public bool hasBecomeVisible { get { return isVisible && !wasVisible; } }
        public bool hasBecomeInvisible { get { return !isVisible && wasVisible; } }
        public int currentDistance { get { return m_ThisState & kDistanceMask; } }
        public int previousDistance { get { return m_PrevState & kDistanceMask; } }
    }

    // Sequential, so that the runtime does not move the delegate's field in
    // front of m_Ptr, whose place native code knows.
    [StructLayout(LayoutKind.Sequential)]
    public partial class CullingGroup
    {
        public delegate void StateChanged(CullingGroupEvent sphere);

        public StateChanged onStateChanged
        {
            get { return m_OnStateChanged; }
            set { m_OnStateChanged = value; }
        }

        // Native culling calls this with the group, the address of its event
        // records and their count; the records live only during the call.
        static unsafe void SendEvents(CullingGroup cullingGroup, IntPtr eventsPtr, int count)
        {
            if (cullingGroup == null)
                return;
            StateChanged callback = cullingGroup.m_OnStateChanged;
            if (callback == null)
                return;
            CullingGroupEvent* events = (CullingGroupEvent*)eventsPtr.ToPointer();
            for (int i = 0; i < count; ++i)
                callback(events[i]);
        }
    }
}
