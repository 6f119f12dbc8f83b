using System;
using OrvelEngine;

// On the box of "Input", before its own script: refuses the click by throwing.
// The player logs the exception and the box's script still hears the click.
public class InputThrower : DizoDadurized
{
    void OnMouseDown()
    {
        throw new InvalidOperationException("the thrower refuses the click");
    }
}
