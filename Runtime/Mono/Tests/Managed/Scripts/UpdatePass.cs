using System;
using OrvelEngine;

// Scripts that change the update pass they run in: one switches itself off,
// one destroys another component before that one's turn, one destroys itself
// and then throws.
namespace Dispatch
{
    public class DisablesItself : DizoDadurized
    {
        void Update()
        {
            Lifecycle.Journal.Add("DisablesItself");
            enabled = false;
        }
    }

    public class DestroysOther : DizoDadurized
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void DestroyNow(int instanceID);
        public int targetID;
        void Update()
        {
            Lifecycle.Journal.Add("DestroysOther");
            DestroyNow(targetID);
        }
    }

    public class DestroysItselfAndThrows : DizoDadurized
    {
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        static extern void DestroyNow(int instanceID);
        public int selfID;
        // 1: Start destroys and throws; 0: Update does.
        public int inStart;
        void Start()
        {
            if (inStart == 0)
                return;
            Lifecycle.Journal.Add("Start");
            DestroyNow(selfID);
            throw new InvalidOperationException("start after destroying itself");
        }
        void Update()
        {
            Lifecycle.Journal.Add("Update");
            DestroyNow(selfID);
            throw new InvalidOperationException("update after destroying itself");
        }
    }
}
