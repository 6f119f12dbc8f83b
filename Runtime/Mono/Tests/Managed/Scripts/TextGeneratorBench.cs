using OrvelEngine;

// The benchmarks' script half (Benchmarks/Mono/TextBindingBenchmarks.cpp): a
// text generator populated with a wrapped rich-text paragraph, as a script
// laying out a UI text does.
namespace TextGeneratorBench
{
    public static class Bench
    {
        static TextGenerator s_Generator;

        static TextGenerationSettings Settings(Font font)
        {
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.font = font;
            settings.color.r = 1; settings.color.g = 1; settings.color.b = 1; settings.color.a = 1;
            settings.scaleFactor = 1;
            settings.lineSpacing = 1;
            settings.richText = true;
            settings.textAnchor = 4;
            settings.verticalOverflow = 1;
            settings.pivot.x = 0.5f; settings.pivot.y = 0.5f;
            settings.generationExtents.x = 400; settings.generationExtents.y = 3000;
            return settings;
        }

        /// Populates the generator once; its vertex count, or -1 when the layout failed.
        public static int Populate(string text, Font font)
        {
            if (s_Generator == null)
                s_Generator = new TextGenerator();
            return s_Generator.Populate(text, Settings(font)) ? s_Generator.vertexCount : -1;
        }
    }
}
