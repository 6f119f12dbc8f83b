using OrvelEngine;

// Scripts that change the update pass they run in: one switches itself off,
// one destroys another component before that one's turn.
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
}
