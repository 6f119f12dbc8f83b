namespace OrvelEngine
{
    // The built-in audio filter components and the reverb zone, as scripts
    // see them; their properties come with the audio bindings.
    public sealed class AudioLowPassFilter : Behaviour { }
    public sealed class AudioHighPassFilter : Behaviour { }
    public sealed class AudioEchoFilter : Behaviour { }
    public sealed class AudioChorusFilter : Behaviour { }
    public sealed class AudioDistortionFilter : Behaviour { }
    public sealed class AudioReverbFilter : Behaviour { }
    public sealed class AudioReverbZone : Behaviour { }
}

namespace OrvelEngine.Audio
{
    // The mixer asset and its group and snapshot assets.
    public partial class AudioMixer : Object { }
    public partial class AudioMixerGroup : Object { }
    public partial class AudioMixerSnapshot : Object { }
}
