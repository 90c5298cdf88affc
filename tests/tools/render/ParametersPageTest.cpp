#include "RenderHost.h"

#include <gtest/gtest.h>

// docs/parameters.md's table is what a host sees of the built module (as `scripts/render --list`
// does): each parameter in the host's order, with its lowest and highest texts, the unit of its
// texts, its default's text and whether hosts may automate it.
namespace quorvane::render
{
namespace
{
    // The table's rows, as the page writes them: "| name | range | unit | default | automation |".
    std::vector<juce::StringArray> tableRows (const juce::File& page)
    {
        std::vector<juce::StringArray> rows;
        juce::StringArray lines;
        lines.addLines (page.loadFileAsString());
        for (const auto& line : lines)
        {
            if (! line.startsWith ("|") || line.startsWith ("|---"))
                continue;
            juce::StringArray cells;
            cells.addTokens (line.substring (1, line.trimEnd().length() - 1), "|", "");
            cells.trim();
            for (auto& cell : cells)
                cell = cell.unquoted().removeCharacters ("`");
            rows.push_back (cells);
        }
        if (! rows.empty())
            rows.erase (rows.begin()); // the header
        return rows;
    }

    juce::String textAt (const juce::AudioProcessorParameter& parameter, float value)
    {
        return parameter.getText (value, 256).trim();
    }

    // The unit a parameter's texts end in ("%", "Hz", "dB"), or "-" for texts that are no number
    // and unit ("On", "3-Band Stress").
    juce::String unitOf (const juce::AudioProcessorParameter& parameter)
    {
        const auto text = textAt (parameter, 1.0f).trimCharactersAtStart ("+-");
        const auto number = text.startsWith ("Inf") ? juce::String ("Inf") : text.initialSectionContainingOnly ("0123456789.");
        const auto unit = text.substring (number.length()).trim();
        return number.isEmpty() || ! unit.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%") ? juce::String ("-") : unit;
    }

    // As the page writes a row of the parameter.
    juce::StringArray rowOf (const juce::AudioProcessorParameter& parameter)
    {
        return { parameter.getName (256), textAt (parameter, 0.0f) + " to " + textAt (parameter, 1.0f), unitOf (parameter),
                 textAt (parameter, parameter.getDefaultValue()), parameter.isAutomatable() ? "yes" : "no" };
    }
} // namespace

TEST (ParametersPage, TableIsWhatTheHostSees)
{
    auto loaded = loadPlugin (builtPluginBundle(), 48000.0, 512);
    ASSERT_NE (loaded.instance, nullptr) << loaded.error;

    const auto rows = tableRows (juce::File (QUORVANE_DOCS_DIR).getChildFile ("parameters.md"));
    const auto& parameters = loaded.instance->getParameters();
    ASSERT_EQ ((int) rows.size(), parameters.size());
    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto expected = rowOf (*parameters[i]);
        EXPECT_EQ (rows[(size_t) i].joinIntoString (" | "), expected.joinIntoString (" | ")) << "row " << i + 1;
    }
}
} // namespace quorvane::render
