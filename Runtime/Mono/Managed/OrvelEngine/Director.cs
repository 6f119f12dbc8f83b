using System.Collections.Generic;

// The director's script side: the component that plays a playable graph, and
// what scripts do with playables (release, weights, connections, the
// connected playables); their calls come from the native tables.
namespace OrvelEngine.Experimental.Director
{
    public enum DirectorUpdateMode
    {
        DSPClock = 0,
        GameTime = 1,
        UnscaledGameTime = 2,
        Manual = 3
    }

    public partial class DirectorPlayer : Behaviour
    {
        public void Play(Playable playable, object customData) { PlayInternal(playable, customData); }
        public void Play(Playable playable) { PlayInternal(playable, null); }
    }

    public partial class Playable
    {
        public void Dispose() { ReleaseEnginePlayable(); }
        public bool SetInputWeight(int inputIndex, float weight) { return SetInputWeightInternal(inputIndex, weight); }
        public float GetInputWeight(int inputIndex) { return GetInputWeightInternal(inputIndex); }

        public static bool Connect(Playable source, Playable target)
        {
            return ConnectInternal(source, target, -1, -1);
        }
        public static bool Connect(Playable source, Playable target, int sourceOutputPort, int targetInputPort)
        {
            return ConnectInternal(source, target, sourceOutputPort, targetInputPort);
        }
        public static void Disconnect(Playable target, int inputPort) { DisconnectInternal(target, inputPort); }

        public void GetInputs(List<Playable> inputList) { GetInputsInternal(this, inputList); }
        public void GetOutputs(List<Playable> outputList) { GetOutputsInternal(this, outputList); }
    }
}
