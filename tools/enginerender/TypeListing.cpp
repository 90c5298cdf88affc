/*
 * Turns each engine registry into a table of text rows and prints it as aligned columns. tableOf
 * builds the rows, a header first and then one row per registered type, and print sizes the
 * columns from every row, header included. listTypes prints a note on where the classes live, then
 * the device table, then the modulation-source table.
 */
#include "TypeListing.h"

#include "catalogue/RegisteredTypes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <vector>

namespace quorvane::enginerender
{
namespace
{
    using Row = std::array<juce::String, 5>;

    // The header row always comes first, so a table is never empty even when a registry is. The
    // type rows follow in the order the registry returns them, with the numeric id turned into
    // text.
    template <typename TypeInfo>
    std::vector<Row> tableOf (const std::vector<tarvex::RegisteredType<TypeInfo>>& types)
    {
        std::vector<Row> table { { "id", "name", "family", "document class", "runtime class" } };
        for (const auto& [info, code] : types)
            table.push_back ({ juce::String (info.typeId), info.name, code.family, code.documentClass, code.runtimeClass });
        return table;
    }

    // Each column as wide as its widest cell, two spaces apart.
    void print (const std::vector<Row>& table, std::ostream& out)
    {
        // Widths start at 0 and take the header into account. A column whose cells are all shorter
        // than its title is therefore as wide as the title.
        std::array<int, std::tuple_size_v<Row>> widths {};
        for (const auto& row : table)
            for (size_t column = 0; column < row.size(); ++column)
                widths[column] = std::max (widths[column], row[column].length());

        for (const auto& row : table)
        {
            juce::String line ("  ");
            // Only the columns before the last are padded, each to its width plus 2, so lines
            // carry no trailing spaces. For example, an "id" column with width 2 turns the cell
            // "7" into "7" plus three spaces.
            for (size_t column = 0; column + 1 < row.size(); ++column)
                line << row[column].paddedRight (' ', widths[column] + 2);
            out << line << row.back() << "\n";
        }
    }
} // namespace

void listTypes (std::ostream& out)
{
    out << "document classes are in engine/catalogue/<family>/, runtime classes in engine/units/<family>/\n"
        << "device types:\n";
    print (tableOf (tarvex::getRegisteredDeviceTypes()), out);
    out << "modulation-source types:\n";
    print (tableOf (tarvex::getRegisteredModSourceTypes()), out);
}
} // namespace quorvane::enginerender
