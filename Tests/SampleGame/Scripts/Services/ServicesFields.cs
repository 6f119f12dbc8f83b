using System;
using System.Collections.Generic;
using System.Globalization;
using OrvelEngine;

public enum ServicesFieldMode
{
    Still,
    Slow,
    Fast
}

[Serializable]
public class ServicesFieldStep
{
    public string name;
    public float seconds;
    public int[] marks;
}

// The stored fields of a script, on two objects of "Services" whose fields the
// generator stores (ServicesScene.cpp): "Services Fields By Name" with its
// class's type tree, which the player reads field by field by name, and
// "Services Fields In Order" without one, which it reads in the order the
// class declares its fields. The first holds data written before the class
// had "added", which keeps its initial 7; the second every field in the
// class's order, "added" stored as 9. In Start each logs
// "Services: fields <by name|in order>: ..." with every value.
public class ServicesFields : DizoDadurized
{
    public bool ready;
    public int count;
    public float scale;
    public string title;
    public ServicesFieldMode mode;
    public Vector3 offset;
    public Color tint;
    public Transform target;
    public Material paint;
    public int[] marks;
    public List<string> names;
    public List<Transform> stops;
    public ServicesFieldStep first;
    public List<ServicesFieldStep> steps;
    // Added after the stored data was written.
    public int added = 7;

    static string Number(float value) { return value.ToString("0.###", CultureInfo.InvariantCulture); }

    static string NameOf(OrvelEngine.Object found) { return found == null ? "none" : found.name; }

    static string Marks(int[] values)
    {
        if (values == null)
            return "null";
        string text = "[";
        for (int i = 0; i < values.Length; ++i)
            text += (i > 0 ? " " : "") + values[i];
        return text + "]";
    }

    static string Step(ServicesFieldStep step)
    {
        return step == null ? "null" : step.name + " " + Number(step.seconds) + " " + Marks(step.marks);
    }

    public string Describe()
    {
        string text = "ready " + ready + ", count " + count + ", scale " + Number(scale) + ", title \"" + title +
                      "\", mode " + mode + ", offset (" + Number(offset.x) + " " + Number(offset.y) + " " +
                      Number(offset.z) + "), tint (" + Number(tint.r) + " " + Number(tint.g) + " " +
                      Number(tint.b) + " " + Number(tint.a) + "), target " + NameOf(target) + ", paint " +
                      NameOf(paint) + ", marks " + Marks(marks) + ", names";
        foreach (string name in names)
            text += " " + name;
        text += ", stops";
        foreach (Transform stop in stops)
            text += " " + NameOf(stop);
        text += ", first " + Step(first) + ", steps " + steps.Count;
        foreach (ServicesFieldStep step in steps)
            text += " (" + Step(step) + ")";
        return text + ", added " + added;
    }

    void Start()
    {
        string how = gameObject.name.EndsWith("By Name") ? "by name" : "in order";
        Debug.Log("Services: fields " + how + ": " + Describe());
    }
}
