namespace OrvelEngine
{
    // The built-in audio filter components and the reverb zone, as scripts
    // see them; their properties come with the audio bindings.
    public sealed partial class AudioLowPassFilter : Behaviour { }
    public sealed partial class AudioHighPassFilter : Behaviour { }
    public sealed partial class AudioEchoFilter : Behaviour { }
    public sealed partial class AudioChorusFilter : Behaviour { }
    public sealed partial class AudioDistortionFilter : Behaviour { }
    public sealed partial class AudioReverbFilter : Behaviour { }
    public sealed partial class AudioReverbZone : Behaviour { }
}

namespace OrvelEngine.Audio
{
    // The mixer asset and its group and snapshot assets.
    public partial class AudioMixer : Object { }
    public partial class AudioMixerGroup : Object { }
    public partial class AudioMixerSnapshot : Object { }
}
