using System;
using System.Collections.Generic;

namespace OrvelEngine
{
    // What a GUILayout call asks of its entry's size.
    public sealed class GUILayoutOption
    {
        internal enum Type { FixedWidth, FixedHeight, StretchWidth, StretchHeight }

        internal readonly Type type;
        internal readonly float value;

        internal GUILayoutOption(Type type, float value)
        {
            this.type = type;
            this.value = value;
        }
    }

    // One rectangle of the automatic layout: its smallest and largest size,
    // whether it takes what is left over, and where it ended up. Sizes come
    // from the style, the style's margins keep entries apart; offsets are used
    // as the style gives them (negative ones too), and a rectangle is never
    // given a negative size.
    internal class GUILayoutEntry
    {
        public float minWidth, maxWidth, minHeight, maxHeight;
        public Rect rect;
        public bool stretchWidth, stretchHeight;
        public readonly GUIStyle style;

        public GUILayoutEntry(GUIStyle style, GUILayoutOption[] options)
        {
            this.style = style ?? GUIStyle.none;
            stretchWidth = this.style.stretchWidth;
            stretchHeight = this.style.stretchHeight;
            m_Options = options;
        }

        readonly GUILayoutOption[] m_Options;

        public RectOffset margin { get { return style.margin; } }

        // The options override what the style measured.
        protected void ApplyWidthOptions()
        {
            if (m_Options == null)
                return;
            foreach (GUILayoutOption option in m_Options)
            {
                if (option.type == GUILayoutOption.Type.FixedWidth)
                {
                    minWidth = maxWidth = option.value;
                    stretchWidth = false;
                }
                else if (option.type == GUILayoutOption.Type.StretchWidth)
                    stretchWidth = option.value != 0;
            }
        }

        protected void ApplyHeightOptions()
        {
            if (m_Options == null)
                return;
            foreach (GUILayoutOption option in m_Options)
            {
                if (option.type == GUILayoutOption.Type.FixedHeight)
                {
                    minHeight = maxHeight = option.value;
                    stretchHeight = false;
                }
                else if (option.type == GUILayoutOption.Type.StretchHeight)
                    stretchHeight = option.value != 0;
            }
        }

        public virtual void CalcWidth() { ApplyWidthOptions(); }
        public virtual void CalcHeight() { ApplyHeightOptions(); }

        public virtual void SetHorizontal(float x, float width)
        {
            rect.m_XMin = x;
            rect.m_Width = Math.Max(0.0f, width);
        }

        public virtual void SetVertical(float y, float height)
        {
            rect.m_YMin = y;
            rect.m_Height = Math.Max(0.0f, height);
        }

        // The size an entry takes of the room it is given.
        protected static float Fit(float room, bool stretch, float min, float max)
        {
            if (stretch)
                return Math.Max(room, min);
            return Math.Max(Math.Min(room, max), min);
        }
    }

    // A control's content in its style: measured by the style.
    internal sealed class GUIContentEntry : GUILayoutEntry
    {
        readonly GUIContent m_Content;

        public GUIContentEntry(GUIContent content, GUIStyle style, GUILayoutOption[] options) : base(style, options)
        {
            m_Content = content;
        }

        public override void CalcWidth()
        {
            if (style.wordWrap)
                style.CalcMinMaxWidth(m_Content, out minWidth, out maxWidth);
            else
                minWidth = maxWidth = style.CalcSize(m_Content).x;
            minWidth = Math.Max(0.0f, minWidth);
            maxWidth = Math.Max(minWidth, maxWidth);
            ApplyWidthOptions();
        }

        // After the widths: a wrapped text is as high as it is at its width.
        public override void CalcHeight()
        {
            float height = style.wordWrap ? style.CalcHeight(m_Content, rect.m_Width) : style.CalcSize(m_Content).y;
            minHeight = maxHeight = Math.Max(0.0f, height);
            ApplyHeightOptions();
        }
    }

    // Empty room: a fixed space or one that takes what is left over.
    internal sealed class GUISpaceEntry : GUILayoutEntry
    {
        readonly float m_Pixels;
        readonly bool m_Flexible;

        public GUISpaceEntry(float pixels, bool flexible) : base(GUIStyle.none, null)
        {
            m_Pixels = Math.Max(0.0f, pixels);
            m_Flexible = flexible;
            stretchWidth = stretchHeight = flexible;
        }

        public override void CalcWidth() { minWidth = maxWidth = m_Flexible ? 0.0f : m_Pixels; }
        public override void CalcHeight() { minHeight = maxHeight = m_Flexible ? 0.0f : m_Pixels; }
    }

    // Entries one below the other (vertical) or side by side, inside the
    // group style's padding.
    internal sealed class GUILayoutGroup : GUILayoutEntry
    {
        public readonly List<GUILayoutEntry> entries = new List<GUILayoutEntry>();
        public readonly bool isVertical;
        int m_Cursor;

        public GUILayoutGroup(bool isVertical, GUIStyle style, GUILayoutOption[] options) : base(style, options)
        {
            this.isVertical = isVertical;
        }

        public void ResetCursor() { m_Cursor = 0; }

        // The next entry of a pass after the layout, or null past the last.
        public GUILayoutEntry Next() { return m_Cursor < entries.Count ? entries[m_Cursor++] : null; }

        public GUILayoutEntry Last() { return m_Cursor > 0 ? entries[m_Cursor - 1] : null; }

        static int Horizontal(RectOffset r) { return r.left + r.right; }
        static int Vertical(RectOffset r) { return r.top + r.bottom; }

        public override void CalcWidth()
        {
            float min = 0.0f, max = 0.0f;
            bool stretches = false;
            foreach (GUILayoutEntry entry in entries)
            {
                entry.CalcWidth();
                float margins = Horizontal(entry.margin);
                if (isVertical)
                {
                    min = Math.Max(min, entry.minWidth + margins);
                    max = Math.Max(max, entry.maxWidth + margins);
                }
                else
                {
                    min += entry.minWidth + margins;
                    max += entry.maxWidth + margins;
                }
                stretches |= entry.stretchWidth;
            }
            float padding = Horizontal(style.padding);
            minWidth = Math.Max(0.0f, min + padding);
            maxWidth = Math.Max(minWidth, max + padding);
            stretchWidth |= stretches;
            ApplyWidthOptions();
        }

        public override void SetHorizontal(float x, float width)
        {
            base.SetHorizontal(x, width);
            RectOffset padding = style.padding;
            float innerX = rect.m_XMin + padding.left, room = rect.m_Width - Horizontal(padding);
            if (isVertical)
            {
                foreach (GUILayoutEntry entry in entries)
                {
                    RectOffset m = entry.margin;
                    float w = Fit(room - Horizontal(m), entry.stretchWidth, entry.minWidth, entry.maxWidth);
                    entry.SetHorizontal(innerX + m.left, w);
                }
                return;
            }
            // Side by side: each gets its smallest width, the stretching ones
            // share what is left.
            float used = 0.0f;
            int stretching = 0;
            foreach (GUILayoutEntry entry in entries)
            {
                used += entry.minWidth + Horizontal(entry.margin);
                if (entry.stretchWidth)
                    ++stretching;
            }
            float share = stretching > 0 ? Math.Max(0.0f, room - used) / stretching : 0.0f;
            float at = innerX;
            foreach (GUILayoutEntry entry in entries)
            {
                RectOffset m = entry.margin;
                float w = entry.minWidth + (entry.stretchWidth ? share : 0.0f);
                entry.SetHorizontal(at + m.left, w);
                at += m.left + Math.Max(0.0f, w) + m.right;
            }
        }

        public override void CalcHeight()
        {
            float min = 0.0f, max = 0.0f;
            bool stretches = false;
            foreach (GUILayoutEntry entry in entries)
            {
                entry.CalcHeight();
                float margins = Vertical(entry.margin);
                if (isVertical)
                {
                    min += entry.minHeight + margins;
                    max += entry.maxHeight + margins;
                }
                else
                {
                    min = Math.Max(min, entry.minHeight + margins);
                    max = Math.Max(max, entry.maxHeight + margins);
                }
                stretches |= entry.stretchHeight;
            }
            float padding = Vertical(style.padding);
            minHeight = Math.Max(0.0f, min + padding);
            maxHeight = Math.Max(minHeight, max + padding);
            stretchHeight |= stretches;
            ApplyHeightOptions();
        }

        public override void SetVertical(float y, float height)
        {
            base.SetVertical(y, height);
            RectOffset padding = style.padding;
            float innerY = rect.m_YMin + padding.top, room = rect.m_Height - Vertical(padding);
            if (!isVertical)
            {
                foreach (GUILayoutEntry entry in entries)
                {
                    RectOffset m = entry.margin;
                    float h = Fit(room - Vertical(m), entry.stretchHeight, entry.minHeight, entry.maxHeight);
                    entry.SetVertical(innerY + m.top, h);
                }
                return;
            }
            float used = 0.0f;
            int stretching = 0;
            foreach (GUILayoutEntry entry in entries)
            {
                used += entry.minHeight + Vertical(entry.margin);
                if (entry.stretchHeight)
                    ++stretching;
            }
            float share = stretching > 0 ? Math.Max(0.0f, room - used) / stretching : 0.0f;
            float at = innerY;
            foreach (GUILayoutEntry entry in entries)
            {
                RectOffset m = entry.margin;
                float h = entry.minHeight + (entry.stretchHeight ? share : 0.0f);
                entry.SetVertical(at + m.top, h);
                at += m.top + Math.Max(0.0f, h) + m.bottom;
            }
        }
    }

    // The automatic layout of an OnGUI: during its layout event every
    // GUILayout call records an entry; at the end of that event the entries
    // are placed (the top level on the screen, each area in its own
    // rectangle); every later event of the frame hands the same calls their
    // rectangles in the same order.
    public partial class GUILayoutUtility
    {
        sealed class LayoutCache
        {
            public GUILayoutGroup topLevel = new GUILayoutGroup(true, GUIStyle.none, null);
            public readonly List<GUILayoutGroup> areas = new List<GUILayoutGroup>();
            public readonly List<Rect> areaRects = new List<Rect>();
            public int areaCursor;
            public readonly Stack<GUILayoutGroup> groups = new Stack<GUILayoutGroup>();
            public bool mismatchReported;
            // The layout pass that last used it.
            public long lastLayout;
        }

        static readonly Dictionary<int, LayoutCache> s_Layouts = new Dictionary<int, LayoutCache>();
        static long s_LayoutPasses;
        static LayoutCache s_Current = new LayoutCache();
        static readonly Rect kDummyRect = new Rect { m_XMin = 0, m_YMin = 0, m_Width = 1, m_Height = 1 };

        static bool IsLayoutEvent()
        {
            Event current = Event.current;
            return current != null && current.type == EventType.Layout;
        }

        // Called by BeginGUI for an OnGUI that uses the layout.
        internal static void Begin(int instanceID)
        {
            LayoutCache cache;
            if (!s_Layouts.TryGetValue(instanceID, out cache))
                s_Layouts[instanceID] = cache = new LayoutCache();
            if (IsLayoutEvent())
            {
                cache.topLevel = new GUILayoutGroup(true, GUIStyle.none, null);
                cache.areas.Clear();
                cache.areaRects.Clear();
                cache.lastLayout = ++s_LayoutPasses;
                ForgetStaleLayouts();
            }
            cache.topLevel.ResetCursor();
            cache.areaCursor = 0;
            cache.groups.Clear();
            cache.groups.Push(cache.topLevel);
            s_Current = cache;
        }

        // The owners of OnGUI come and go: a layout no pass used for as many
        // passes as twice the owners laid out is dropped (each live owner is
        // laid out once a frame, so its own stays).
        static void ForgetStaleLayouts()
        {
            if (s_Layouts.Count < 64)
                return;
            long oldest = s_LayoutPasses - 2 * s_Layouts.Count;
            List<int> stale = new List<int>();
            foreach (KeyValuePair<int, LayoutCache> entry in s_Layouts)
                if (entry.Value.lastLayout < oldest)
                    stale.Add(entry.Key);
            foreach (int id in stale)
                s_Layouts.Remove(id);
        }

        // Called by EndGUI at the end of the layout event.
        internal static void Layout()
        {
            LayoutCache cache = s_Current;
            if (cache.topLevel.entries.Count > 0)
            {
                float scale = GUIUtility.pixelsPerPoint > 0.0f ? GUIUtility.pixelsPerPoint : 1.0f;
                Place(cache.topLevel, Screen.width / scale, Screen.height / scale);
            }
            for (int i = 0; i < cache.areas.Count; ++i)
                Place(cache.areas[i], cache.areaRects[i].m_Width, cache.areaRects[i].m_Height);
        }

        static void Place(GUILayoutGroup group, float width, float height)
        {
            group.CalcWidth();
            group.SetHorizontal(0.0f, width);
            group.CalcHeight();
            group.SetVertical(0.0f, height);
        }

        // A layout that does not match the event before (OnGUI laid out other
        // controls than it then draws) is reported once per OnGUI owner; the
        // calls then get placeholder rectangles.
        static void ReportMismatch()
        {
            if (s_Current.mismatchReported)
                return;
            s_Current.mismatchReported = true;
            Debug.LogError("GUI Error: the controls of this event do not match those laid out before it: " +
                           "make sure the same GUILayout calls run in every event of OnGUI");
        }

        static GUILayoutGroup CurrentGroup { get { return s_Current.groups.Peek(); } }

        // The rectangle of the next control of the layout.
        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            if (IsLayoutEvent())
            {
                GUIContent kept = new GUIContent(content != null ? content.text : "", content != null ? content.tooltip : "");
                if (content != null)
                    kept.image = content.image;
                CurrentGroup.entries.Add(new GUIContentEntry(kept, style, options));
                return kDummyRect;
            }
            return NextRect();
        }

        static Rect NextRect()
        {
            GUILayoutEntry entry = CurrentGroup.Next();
            if (entry == null || entry is GUILayoutGroup)
            {
                ReportMismatch();
                return kDummyRect;
            }
            return entry.rect;
        }

        // The rectangle of the last control or group of the current group.
        public static Rect GetLastRect()
        {
            if (IsLayoutEvent())
                return kDummyRect;
            GUILayoutEntry last = CurrentGroup.Last();
            return last != null ? last.rect : kDummyRect;
        }

        internal static void AddSpace(float pixels, bool flexible)
        {
            if (IsLayoutEvent())
                CurrentGroup.entries.Add(new GUISpaceEntry(pixels, flexible));
            else
                NextRect();
        }

        internal static Rect BeginGroup(bool isVertical, GUIStyle style, GUILayoutOption[] options)
        {
            GUILayoutGroup group;
            if (IsLayoutEvent())
            {
                group = new GUILayoutGroup(isVertical, style, options);
                CurrentGroup.entries.Add(group);
            }
            else
            {
                group = CurrentGroup.Next() as GUILayoutGroup;
                if (group == null)
                {
                    ReportMismatch();
                    group = new GUILayoutGroup(isVertical, style, options);
                }
                group.ResetCursor();
            }
            s_Current.groups.Push(group);
            return group.rect;
        }

        internal static void EndGroup()
        {
            // The top level stays: an extra End call is the script's to mend.
            if (s_Current.groups.Count > 1)
                s_Current.groups.Pop();
        }

        internal static void BeginArea(Rect screenRect, GUIStyle style)
        {
            GUILayoutGroup area;
            if (IsLayoutEvent())
            {
                area = new GUILayoutGroup(true, style, null);
                s_Current.areas.Add(area);
                s_Current.areaRects.Add(screenRect);
            }
            else if (s_Current.areaCursor < s_Current.areas.Count)
            {
                area = s_Current.areas[s_Current.areaCursor++];
                area.ResetCursor();
            }
            else
            {
                ReportMismatch();
                area = new GUILayoutGroup(true, style, null);
            }
            s_Current.groups.Push(area);
        }
    }

    // Controls placed by the automatic layout, in the current skin's styles
    // unless given one.
    public static class GUILayout
    {
        public static GUILayoutOption Width(float width) { return new GUILayoutOption(GUILayoutOption.Type.FixedWidth, width); }
        public static GUILayoutOption Height(float height) { return new GUILayoutOption(GUILayoutOption.Type.FixedHeight, height); }
        public static GUILayoutOption ExpandWidth(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.StretchWidth, expand ? 1 : 0); }
        public static GUILayoutOption ExpandHeight(bool expand) { return new GUILayoutOption(GUILayoutOption.Type.StretchHeight, expand ? 1 : 0); }

        public static void Label(string text, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), GUI.SkinStyle(s => s.label), options); }
        public static void Label(string text, GUIStyle style, params GUILayoutOption[] options) { Label(GUIContent.Temp(text), style, options); }
        public static void Label(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            GUI.Label(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Button(string text, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), GUI.SkinStyle(s => s.button), options); }
        public static bool Button(string text, GUIStyle style, params GUILayoutOption[] options) { return Button(GUIContent.Temp(text), style, options); }
        public static bool Button(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GUI.Button(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static void Box(string text, params GUILayoutOption[] options)
        {
            GUIStyle style = GUI.SkinStyle(s => s.box);
            GUIContent content = GUIContent.Temp(text);
            GUI.Box(GUILayoutUtility.GetRect(content, style, options), content, style);
        }

        public static bool Toggle(bool value, string text, params GUILayoutOption[] options)
        {
            GUIStyle style = GUI.SkinStyle(s => s.toggle);
            GUIContent content = GUIContent.Temp(text);
            return GUI.Toggle(GUILayoutUtility.GetRect(content, style, options), value, content, style);
        }

        public static void Space(float pixels) { GUILayoutUtility.AddSpace(pixels, false); }
        public static void FlexibleSpace() { GUILayoutUtility.AddSpace(0.0f, true); }

        public static void BeginHorizontal(params GUILayoutOption[] options) { BeginHorizontal(GUIStyle.none, options); }
        public static void BeginHorizontal(GUIStyle style, params GUILayoutOption[] options) { BeginGroup(false, style, options); }
        public static void EndHorizontal() { GUILayoutUtility.EndGroup(); }

        public static void BeginVertical(params GUILayoutOption[] options) { BeginVertical(GUIStyle.none, options); }
        public static void BeginVertical(GUIStyle style, params GUILayoutOption[] options) { BeginGroup(true, style, options); }
        public static void EndVertical() { GUILayoutUtility.EndGroup(); }

        // A group's style draws its background behind what the group holds.
        static void BeginGroup(bool isVertical, GUIStyle style, GUILayoutOption[] options)
        {
            Rect rect = GUILayoutUtility.BeginGroup(isVertical, style, options);
            if (style != GUIStyle.none)
                GUI.Box(rect, GUIContent.none, style);
        }

        // A fixed rectangle of the screen whose content is laid out inside it
        // (and clipped to it).
        public static void BeginArea(Rect screenRect) { BeginArea(screenRect, GUIStyle.none); }
        public static void BeginArea(Rect screenRect, GUIStyle style)
        {
            GUILayoutUtility.BeginArea(screenRect, style);
            GUI.BeginGroup(screenRect, GUIContent.none, style);
        }

        public static void EndArea()
        {
            GUI.EndGroup();
            GUILayoutUtility.EndGroup();
        }
    }
}
