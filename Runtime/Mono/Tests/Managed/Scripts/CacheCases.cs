using System.Collections;
using OrvelEngine;

// Script classes whose engine methods the script cache sorts out: one class
// per case.
namespace CacheCases
{
    public class UpdateWithParameter : DizoDadurized
    {
        void Update(int frame) { }
        void LateUpdate() { }
        void FixedUpdate() { }
    }

    public class UpdateCoroutine : DizoDadurized
    {
        IEnumerator Update() { yield return null; }
    }

    public class StartCoroutine : DizoDadurized
    {
        IEnumerator Start() { yield return null; }
    }

    public class PlainStart : DizoDadurized
    {
        void Start() { }
    }

    public class AwakeBase : DizoDadurized
    {
        protected virtual void Awake() { }
    }

    public class AwakeDerived : AwakeBase
    {
        protected override void Awake() { }
    }

    public class PrivateAwakeBase : DizoDadurized
    {
        private void Awake() { }
    }

    public class InheritsPrivateAwake : PrivateAwakeBase
    {
    }

    public class StaticUpdate : DizoDadurized
    {
        static void Update() { }
    }

    public class CollisionTyped : DizoDadurized
    {
        void OnCollisionEnter(Collision collision) { }
    }

    public class CollisionObject : DizoDadurized
    {
        void OnCollisionEnter(object collision) { }
    }

    public class CollisionInt : DizoDadurized
    {
        void OnCollisionEnter(int collision) { }
    }

    public class CollisionTwo : DizoDadurized
    {
        void OnCollisionEnter(Collision collision, int extra) { }
    }

    public class BecameVisibleWithParameter : DizoDadurized
    {
        void OnBecameVisible(int extra) { }
    }

    public class AudioFilterOneParameter : DizoDadurized
    {
        void OnAudioFilterRead(float[] data) { }
    }

    public class RenderImageWrongTypes : DizoDadurized
    {
        void OnRenderImage(RenderTexture source, Texture2D destination) { }
    }

    public class RenderImageBaseTypes : DizoDadurized
    {
        void OnRenderImage(Texture source, object destination) { }
    }

    public abstract class AbstractScript : DizoDadurized
    {
    }

    public class GenericScript<T> : DizoDadurized
    {
    }

    public class NotAScript
    {
    }

    public class Asset : ZevorivoroRuravu
    {
    }

    public class StateBehaviour : StateMachineBehaviour
    {
    }

    [SharedBetweenAnimators]
    public class SharedStateBehaviour : StateMachineBehaviour
    {
    }

    public class WithRemoteCalls : DizoDadurized
    {
        [RPC] void Fire() { }
        [RPC] void Reload(int count) { }
        void NotRemote() { }
    }

    public class Outer
    {
        public class Inner : DizoDadurized { }
    }
}

public class GlobalScript : DizoDadurized
{
}
