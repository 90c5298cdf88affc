// The nine mode documents as the engine holds them: loaded through the facade, built, and with
// both commit passes run. A key the catalogue does not know loads silently with the default of
// the value it was meant for, so the committed values are compared with the designed tables.

#include "ModeDocumentTables.h"

#include "catalogue/DataModelDeviceBase.h"
#include "catalogue/DataModelModSourceBase.h"
#include "datamodel/DataModelBool.h"
#include "datamodel/DataModelInt.h"
#include "datamodel/DataModelModAssignment.h"
#include "datamodel/TarvexDataModel.h"
#include "runtime/TarvexCore.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <tuple>

namespace quorvane::test
{
namespace
{
    namespace core = tarvexlib::TarvexCore;
    using tarvex::DataModelBase;
    using tarvex::DataModelUnitBase;

    // A mode document loaded through the facade. The first offline block builds it and runs both
    // commit passes; the runtime marks a block silent or not as it starts, so the second tells
    // whether the built graph plays.
    struct LoadedDocument
    {
        // If the load fails, loaded stays false and nothing is prepared or processed; every test
        // asserts loaded before it touches the document. Otherwise the holder is prepared at 48
        // kHz with 512-sample blocks and two channels.
        explicit LoadedDocument (const ModeDocumentInfo& info)
            : loaded (core::loadDocument (holder, info.file.data, (size_t) info.file.size))
        {
            if (! loaded)
                return;
            core::prepare (holder, 48000.0, 512, 2, 0, true);
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            // The buffer is cleared before each block because processing writes its output into it
            // in place.
            for (int block = 0; block < 2; ++block)
            {
                buffer.clear();
                core::process (holder, buffer, midi);
            }
        }

        // Dereferences the data model of the holder, so it is only meaningful after a successful
        // load.
        tarvex::TarvexDataModel& document() const { return *holder->dataModel; }

        // Declared before loaded because members are initialised in declaration order and loaded's
        // initialiser passes holder to loadDocument; if the two were swapped, that call would
        // receive an unconstructed holder.
        core::InstanceHolder holder = std::make_unique<core::TarvexInstance>();
        const bool loaded;
    };

    // Keeps a null entry for each element that is not a unit rather than dropping it. Callers can
    // then assert on it, and positions still match the container's order, which the macro check
    // relies on.
    std::vector<const DataModelUnitBase*> unitsOf (const tarvex::DataModelContainerBase& container)
    {
        std::vector<const DataModelUnitBase*> units;
        for (int i = 0; i < container.getNumElements(); ++i)
            units.push_back (dynamic_cast<const DataModelUnitBase*> (container.getElement (i)));
        return units;
    }

    // typeOf reads the unit's own value as an int; that is the type number compared with 300 for
    // followers and with numbers such as 1500 in the layout.
    juce::String nameOf (const DataModelUnitBase& unit) { return unit.getNameValue().getValueVar().toString(); }
    int typeOf (const DataModelUnitBase& unit) { return (int) unit.getValueVar(); }

    // Drops null entries and units with other names. Several units may share a name: "Src 4"
    // appears once per band.
    std::vector<const DataModelUnitBase*> unitsNamed (const tarvex::DataModelContainerBase& container, const juce::String& name)
    {
        auto units = unitsOf (container);
        std::erase_if (units, [&name] (const auto* unit) { return unit == nullptr || nameOf (*unit) != name; });
        return units;
    }

    // Resolves one dotted key at a time against child tags, taking the first match. For
    // "gain.expgain" it finds the child tagged "gain" and then recurses with "expgain". Any
    // missing key yields nullptr.
    const DataModelBase* childAt (const DataModelBase& node, const juce::String& path)
    {
        const auto key = path.upToFirstOccurrenceOf (".", false, false);
        for (const auto* child : node.getChildren())
            if (child->getTag().toString() == key)
                return path.containsChar ('.') ? childAt (*child, path.fromFirstOccurrenceOf (".", false, false)) : child;
        return nullptr;
    }

    // The committed number at a path of keys below a node ("gain.expgain"), and what a stored
    // value becomes once committed (clamped into the value's range); nothing when the path leads
    // to no number.
    std::optional<std::pair<double, double>> committedAt (const DataModelBase& node, const juce::String& path, double stored)
    {
        // The pair is (committed, expected). The stored value goes through the same clamp as the
        // value's own type: an int rounds first, so 2.6 becomes 3 before clamping, and for a bool
        // any non-zero stored number counts as true.
        const auto* value = childAt (node, path);
        if (const auto* f = dynamic_cast<const tarvex::DataModelFloat*> (value))
            return std::pair { (double) f->committedValue.get(), (double) f->clamp ((float) stored) };
        if (const auto* i = dynamic_cast<const tarvex::DataModelInt*> (value))
            return std::pair { (double) i->committedValue.get(), (double) i->clamp (juce::roundToInt (stored)) };
        if (const auto* b = dynamic_cast<const tarvex::DataModelBool*> (value))
            return std::pair { b->committedValue.get() ? 1.0 : 0.0, stored != 0.0 ? 1.0 : 0.0 };
        return std::nullopt;
    }

    // A path and the number stored there; counts and flags are written as ints in the tables.
    struct Value
    {
        // The template lets a brace list mix ints and doubles without narrowing errors; every
        // number is kept as a double.
        template <typename Number>
        Value (const char* keyPath, Number number) : path (keyPath), stored (static_cast<double> (number))
        {
        }

        const char* path;
        double stored;
    };

    // ASSERT_TRUE inside this void helper only returns from the helper, so a missing path skips
    // the rest of that unit's list without ending the test. The tolerance is relative: an expected
    // 523.25 allows about 5.2e-4, while an expected 0 allows 1e-6.
    void expectCommitted (const DataModelBase& node, const juce::String& where, std::initializer_list<Value> values)
    {
        for (const auto& [path, stored] : values)
        {
            const auto committed = committedAt (node, path, stored);
            ASSERT_TRUE (committed.has_value()) << where << ": no number at " << path;
            EXPECT_NEAR (committed->first, committed->second, 1.0e-6 * std::max (1.0, std::abs (committed->second)))
                << where << " " << path << " (stored " << stored << ")";
        }
    }

    // Every named unit of the container: there must be at least one.
    void expectUnitValues (const tarvex::DataModelContainerBase& container, const juce::String& name, std::initializer_list<Value> values)
    {
        // EXPECT rather than ASSERT: an absent name is reported and the loop simply does nothing,
        // so the remaining checks still run.
        const auto units = unitsNamed (container, name);
        EXPECT_FALSE (units.empty()) << "no " << name;
        for (const auto* unit : units)
            expectCommitted (*unit, name, values);
    }

    //==============================================================================
    struct Placement
    {
        juce::String name;
        int type, row, col, width, height;

        // Used both for sorting and for comparison, so the order of devices in the document does
        // not matter, only the set of placements.
        auto tied() const { return std::tie (name, type, row, col, width, height); }
        bool operator< (const Placement& other) const { return tied() < other.tied(); }
    };

    // Where every device of a band count sits on the grid.
    std::vector<Placement> designedLayout (int bands)
    {
        // The one-band layout stands apart: it has no split, no receivers and no tap-4 sends, and
        // it has "Input Gain" instead of "Gain In".
        if (bands == 1)
            return { { "Stereo In", 1000, 0, 1, 3, 1 }, { "Gain Dry", 1500, 1, 1, 1, 8 },   { "Input Gain", 1500, 1, 2, 2, 1 },
                     { "Src 1", 1110, 2, 2, 2, 1 },     { "Gain Low 1", 1501, 3, 3, 1, 1 }, { "Gain Low 2", 1501, 4, 3, 1, 1 },
                     { "Distortion", 1600, 5, 3, 1, 1 }, { "DN HP", 4010, 6, 3, 1, 1 },     { "DN LP", 4010, 7, 3, 1, 1 },
                     { "Gain Wet", 1500, 8, 3, 1, 1 },  { "Stereo Out", 1100, 9, 1, 3, 1 } };

        // The dry path sits in column 1 with two bands and in column 2 with three. Stereo Out
        // spans 3 columns with two bands and 2 with three.
        const auto drySide = bands == 2 ? 1 : 2;
        std::vector<Placement> layout { { "Stereo In", 1000, 0, 0, 1, 1 },
                                        { juce::String (bands) + " Band Split", bands == 2 ? 3100 : 3150, 1, 0, bands, 1 },
                                        { "Distortion", 1600, 5, 3, bands, 1 },
                                        { "DN HP", 4010, 6, 3, 1, 1 },
                                        { "DN LP", 4010, 7, 3, 1, 1 },
                                        { "Rcv4", 1120, 7, drySide, 1, 1 },
                                        { "Gain Dry", 1500, 8, drySide, 1, 1 },
                                        { "Gain Wet", 1500, 8, 3, 1, 1 },
                                        { "Stereo Out", 1100, 9, drySide, bands == 2 ? 3 : 2, 1 } };
        // Each band adds six devices, in column b or 3 + b. Two bands give 9 + 12 = 21 devices and
        // three give 9 + 18 = 27, matching the device counts checked in
        // BuildWithEveryUnitAndAssignmentInPlace; the one-band list has 11.
        for (int b = 0; b < bands; ++b)
        {
            const auto number = juce::String (b + 1);
            layout.insert (layout.end(), { { "Src 4", 1110, 2, b, 1, 1 },
                                           { "Gain In", 1500, 3, b, 1, 1 },
                                           { "Src " + number, 1110, 4, b, 1, 1 },
                                           { "Rcv" + number, 1120, 2, 3 + b, 1, 1 },
                                           { "Gain " + bandWords[b] + " 1", 1501, 3, 3 + b, 1, 1 },
                                           { "Gain " + bandWords[b] + " 2", 1501, 4, 3 + b, 1, 1 } });
        }
        return layout;
    }

    // The band followers' values that make a character.
    struct CharacterRow
    {
        // One row may name several followers that share the same values.
        const char* character;
        int bands;
        std::vector<const char*> followers;
        double attack, release, dbFrom, dbTo, rescale, shape;
    };

    // Rows are grouped by character and band count. SourcesCommitTheirCharacter picks out the rows
    // for its document and counts the follower names they give.
    const CharacterRow characterTable[] = {
        { "Nice", 1, { "EnvFol 1 Low" }, 0, 0.125, -64, 0, 0, 0.5 },
        { "Nice", 1, { "EnvFol 2 Low" }, 0.005, 0.1, -64, -2, 0, 0.49 },
        { "Nice", 2, { "EnvFol 1 Low" }, 0, 0.125, -64, 0, 0, 0.5 },
        { "Nice", 2, { "EnvFol 1 Mid" }, 0, 0.1, -64, 0, 0, 0.5 },
        { "Nice", 2, { "EnvFol 2 Low", "EnvFol 2 Mid" }, 0.005, 0.1, -64, -4, 0, 0.49 },
        { "Nice", 3, { "EnvFol 1 Low", "EnvFol 1 Mid", "EnvFol 1 High" }, 0, 0.125, -64, 0, 0, 0.5 },
        { "Nice", 3, { "EnvFol 2 Low", "EnvFol 2 Mid", "EnvFol 2 High" }, 0.005, 0.1, -64, -8, 0, 0.49 },
        { "Push", 1, { "EnvFol 1 Low" }, 0, 0.075, -48, 0, 0, 0.5 },
        { "Push", 1, { "EnvFol 2 Low" }, 0.001, 0.1, -48, 0, 0, 0.49 },
        { "Push", 2, { "EnvFol 1 Low" }, 0, 0.075, -48, 0, 0, 0.5 },
        { "Push", 2, { "EnvFol 1 Mid" }, 0, 0.05, -48, 0, 0, 0.5 },
        { "Push", 2, { "EnvFol 2 Low", "EnvFol 2 Mid" }, 0.001, 0.1, -48, 0, 0, 0.49 },
        { "Push", 3, { "EnvFol 1 Low" }, 0, 0.075, -48, 0, 0, 0.5 },
        { "Push", 3, { "EnvFol 1 Mid" }, 0, 0.05, -48, 0, 0, 0.5 },
        { "Push", 3, { "EnvFol 1 High" }, 0, 0.025, -48, 0, 0, 0.5 },
        { "Push", 3, { "EnvFol 2 Low", "EnvFol 2 Mid" }, 0.001, 0.1, -48, 0, 0, 0.49 },
        { "Push", 3, { "EnvFol 2 High" }, 0, 0.1, -48, 0, 0, 0.49 },
        { "Stress", 1, { "EnvFol 1 Low" }, 0, 0.025, -48, 0, 0, 0.5 },
        { "Stress", 1, { "EnvFol 2 Low" }, 0, 0.05, -48, 0, 0, 0.5 },
        { "Stress", 2, { "EnvFol 1 Low", "EnvFol 1 Mid" }, 0, 0, -48, 0, 3, 0.5 },
        { "Stress", 2, { "EnvFol 2 Low" }, 0.0001, 0.015, -48, 0, 0, 0.485 },
        { "Stress", 2, { "EnvFol 2 Mid" }, 0.0001, 0.015, -48, 0, 0, 0.49 },
        { "Stress", 3, { "EnvFol 1 Low", "EnvFol 1 Mid", "EnvFol 1 High" }, 0, 0, -48, 0, 3, 0.5 },
        { "Stress", 3, { "EnvFol 2 Low", "EnvFol 2 High" }, 0.0001, 0.015, -48, 0, 0, 0.49 },
        { "Stress", 3, { "EnvFol 2 Mid" }, 0.0001, 0.015, -48, 0, 0, 0.485 },
    };

    class LoadedModeDocuments : public testing::TestWithParam<size_t>
    {
    protected:
        // Members initialise in declaration order: info is set before loaded reads it, and loaded
        // before document is taken from it. Each test therefore loads its own copy of the
        // document.
        const ModeDocumentInfo& info = modeDocuments[GetParam()];
        const LoadedDocument loaded { info };
        tarvex::TarvexDataModel& document = loaded.document();
    };

    std::string nameOfParam (const testing::TestParamInfo<size_t>& param)
    {
        // Test names may hold only letters, digits and underscores, so spaces and hyphens are
        // dropped: "1-Band Nice" becomes "1BandNice".
        return juce::String (modeDocuments[param.param].title).retainCharacters ("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").toStdString();
    }
} // namespace

TEST_P (LoadedModeDocuments, BuildWithEveryUnitAndAssignmentInPlace)
{
    ASSERT_TRUE (loaded.loaded);
    // The loaded document tree must carry VERSION 58.
    EXPECT_EQ ((int) loaded.holder->documentTree.getProperty ("VERSION"), 58);
    EXPECT_FALSE (document.engineSilenced.get()) << "the built graph plays";

    // Every stored element became a unit of its container, and every unit has its runtime unit.
    using Container = const tarvex::DataModelContainerBase*;
    // For each of the five containers, the element count must equal the stored child count and the
    // committed element count, and every element must cast to a unit that has a runtime instance
    // 0.
    for (const auto* container : { Container (&document.getDevices()), Container (&document.getModSources()), Container (&document.getMacroModSources()),
                                   Container (&document.getArModSources()), Container (&document.getMidiModSources()) })
    {
        SCOPED_TRACE (container->getTag().toString());
        EXPECT_EQ (container->getNumElements(), container->getTree().getNumChildren());
        EXPECT_EQ (container->getCommittedElements().size(), (size_t) container->getNumElements());
        for (const auto* unit : unitsOf (*container))
        {
            ASSERT_NE (unit, nullptr);
            EXPECT_NE (unit->getRuntimeInstance (0), nullptr) << nameOf (*unit);
        }
    }

    // Each row holds devices, followers and assignments for one, two and three bands. Followers
    // are two per band plus the two denoise ones: 4, 6 and 8. Assignments follow
    // designedAssignments: for two bands, 4 + 4 + 5 + 2 = 15.
    const int counts[][3] = { { 11, 4, 10 }, { 21, 6, 15 }, { 27, 8, 20 } };
    const auto& expected = counts[info.bands - 1];
    EXPECT_EQ (document.getDevices().getNumElements(), expected[0]);
    const auto followers = unitsOf (document.getModSources());
    EXPECT_EQ ((int) followers.size(), expected[1]);
    // Every follower must be of type 300.
    for (const auto* follower : followers)
        EXPECT_EQ (typeOf (*follower), 300) << nameOf (*follower);

    // Each assignment resolves to units of this document and carries its designed amount.
    auto& assignments = document.getModAssignments();
    EXPECT_EQ (assignments.getNumElements(), expected[2]);
    EXPECT_EQ (assignments.getNumElements(), assignments.getTree().getNumChildren());
    std::vector<juce::String> resolved;
    for (int i = 0; i < assignments.getNumElements(); ++i)
    {
        const auto* assignment = dynamic_cast<const tarvex::DataModelModAssignment*> (assignments.getElement (i));
        ASSERT_NE (assignment, nullptr);
        // Each UUID is resolved through the document. A null secondary UUID means no secondary
        // source; a non-null one must resolve.
        const auto* source = document.findModSourceByUuid (assignment->getSourceUuid().getUuid());
        const auto* target = document.findModTargetByUuid (assignment->getTargetUuid().getUuid());
        const auto secondaryUuid = assignment->getSecondaryUuid().getUuid();
        const auto* secondary = document.findModSourceByUuid (secondaryUuid);
        ASSERT_NE (source, nullptr);
        ASSERT_TRUE (target != nullptr && target->getOwner() != nullptr);
        ASSERT_TRUE (secondaryUuid.isNull() || secondary != nullptr);
        // Built in the same text form as designedAssignments, so one vector comparison checks
        // every assignment in stored order and prints the whole difference.
        resolved.push_back (describeAssignment (nameOf (*source), secondary != nullptr ? nameOf (*secondary) : juce::String(),
                                                nameOf (*target->getOwner()) + "." + target->getTag().toString(),
                                                assignment->getAmount().committedValue.get()));
    }
    EXPECT_EQ (resolved, designedAssignments (info.bands));
}

TEST_P (LoadedModeDocuments, DevicesSitWhereDesigned)
{
    ASSERT_TRUE (loaded.loaded);
    std::vector<Placement> placed;
    for (const auto* device : unitsOf (document.getDevices()))
    {
        ASSERT_NE (device, nullptr);
        // A key that leads to no number gives -1, which matches no designed value, so a missing
        // key shows up as a placement mismatch. Values are rounded to ints.
        const auto committed = [device] (const char* key) { return juce::roundToInt (committedAt (*device, key, 0).value_or (std::pair { -1.0, 0.0 }).first); };
        // One document names its tap-4 sends without the space; look-ups never use that name.
        const auto name = nameOf (*device) == "Src4" ? juce::String ("Src 4") : nameOf (*device);
        placed.push_back ({ name, typeOf (*device), committed ("row"), committed ("col"), committed ("width"), committed ("height") });
        // Every device must be switched on.
        EXPECT_EQ (committed ("on"), 1) << name;
    }
    auto designed = designedLayout (info.bands);
    std::sort (placed.begin(), placed.end());
    std::sort (designed.begin(), designed.end());
    // Sizes are compared first, and then elements only up to the shorter list. An extra or missing
    // device is reported as mismatches instead of indexing past the end.
    EXPECT_EQ (placed.size(), designed.size());
    for (size_t i = 0; i < std::min (placed.size(), designed.size()); ++i)
        EXPECT_EQ (placed[i].tied(), designed[i].tied());
}

TEST_P (LoadedModeDocuments, DevicesCommitTheirDesignedValues)
{
    ASSERT_TRUE (loaded.loaded);
    const auto& devices = document.getDevices();
    // The dry and wet gains and the input gain stage (named by band count) must all commit the
    // same set of values.
    for (const auto* name : { "Gain Dry", "Gain Wet", info.bands == 1 ? "Input Gain" : "Gain In" })
        expectUnitValues (devices, name, { { "gaintpe", 0 }, { "smoothoff", 0 }, { "pinv", 0 }, { "gain.gain", 0.0 } });
    for (int b = 0; b < info.bands; ++b)
    {
        // The two gain stages of a band differ only in smoothoff: 1 for stage 1, 0 for stage 2.
        expectUnitValues (devices, "Gain " + bandWords[b] + " 1", { { "gaintpe", 3 }, { "smoothoff", 1 }, { "pinv", 0 }, { "gain.expgain", 0.0 } });
        expectUnitValues (devices, "Gain " + bandWords[b] + " 2", { { "gaintpe", 3 }, { "smoothoff", 0 }, { "pinv", 0 }, { "gain.expgain", 0.0 } });
        expectUnitValues (devices, "Src " + juce::String (b + 1), { { "tapidx", b }, { "muteout", 0 } });
        // One band taps its processing chain straight off the input tap.
        if (info.bands > 1)
            expectUnitValues (devices, "Rcv" + juce::String (b + 1), { { "tapidx", b }, { "outgain.gain", 1.0 }, { "dcfilter", 0 } });
    }
    expectUnitValues (devices, "Distortion", { { "ingain.gain", -2.0 }, { "symmetry.generic", 0.0 }, { "outgain.gain", 0.0 },
                                               { "disttpe", 0 }, { "drywet.generic", 1.0 }, { "dcfilter", 0 } });
    // The two denoise filters share every value except filtype: 1 for DN HP and 2 for DN LP.
    for (const auto& [name, type] : { std::pair { "DN HP", 1 }, std::pair { "DN LP", 2 } })
        expectUnitValues (devices, name, { { "cutoff.freq", 523.25 }, { "cutoff.ktrv", 0.0 }, { "cutoff.ktr", 0 }, { "q.generic", 1.0 },
                                           { "gain.gain", -0.0000008 }, { "filtype", type }, { "anagain", 16.0 } });

    if (info.bands == 2)
        expectUnitValues (devices, "2 Band Split", { { "crossfreq.freq", 20.0 }, { "crossfreq.ktrv", 0.0 }, { "crossfreq.ktr", 0 }, { "lphase", 0 } });
    if (info.bands == 3)
        expectUnitValues (devices, "3 Band Split", { { "crossfreqlow.freq", 20.0 }, { "crossfreqlow.ktrv", 0.0 }, { "crossfreqlow.ktr", 0 },
                                                     { "crossfreqhi.freq", 20.0 }, { "crossfreqhi.ktrv", 0.0 }, { "crossfreqhi.ktr", 0 },
                                                     { "lphase", 0 } });
    // With more than one band there must be a tap-3 receiver, and the tap-4 sends must number one
    // per band, counted under both spellings and each checked for tap 3.
    if (info.bands > 1)
    {
        expectUnitValues (devices, "Rcv4", { { "tapidx", 3 }, { "outgain.gain", 1.0 }, { "dcfilter", 0 } });
        const auto dryTaps = unitsNamed (devices, "Src 4").size() + unitsNamed (devices, "Src4").size();
        EXPECT_EQ (dryTaps, (size_t) info.bands);
        for (const auto* name : { "Src 4", "Src4" })
            for (const auto* tap : unitsNamed (devices, name))
                expectCommitted (*tap, name, { { "tapidx", 3 }, { "muteout", 0 } });
    }
}

TEST_P (LoadedModeDocuments, SourcesCommitTheirCharacter)
{
    ASSERT_TRUE (loaded.loaded);
    // The band followers are checked against the values every band shares, then the denoise pair,
    // and then the character table.
    const auto& followers = document.getModSources();

    // What every band follower shares: the band it listens to, and how.
    for (int b = 0; b < info.bands; ++b)
        for (const auto* stage : { "1", "2" })
            expectUnitValues (followers, "EnvFol " + juce::String (stage) + " " + bandWords[b],
                              { { "holdTime", 0.0 }, { "gain", 0.0 }, { "offset", 0.0 }, { "inputsrc", 2 + b }, { "prefilttpe", 0 },
                                { "prefiltaud", 0 }, { "prefiltfreq", 500.0 }, { "hqmode", 1 }, { "dbmode", 1 } });

    // The denoise followers: the band tap with one band, the main input otherwise.
    const auto denoiseInput = info.bands == 1 ? 2 : 0;
    // The two denoise followers differ only in prefilter type and frequency: 3 at 250 Hz for HP
    // and 2 at 500 Hz for LP.
    for (const auto& [name, filter, frequency] : { std::tuple { "EF DN HP", 3, 250.0 }, std::tuple { "EF DN LP", 2, 500.0 } })
        expectUnitValues (followers, name, { { "holdTime", 0.0 }, { "gain", 48.0 }, { "offset", 0.0 }, { "inputsrc", denoiseInput },
                                             { "prefilttpe", filter }, { "prefiltaud", 0 }, { "prefiltfreq", frequency }, { "hqmode", 1 },
                                             { "dbmode", 0 }, { "atktime", 0.0 }, { "reltime", 0.075 }, { "dbFrom", -48.0 },
                                             { "dbTo", 0.0 }, { "resctpe", 0 }, { "rescshp", 0.57 } });

    // The character's rows name every band follower of the document exactly once.
    int rows = 0;
    // Only rows matching this document's character and band count are used. Each follower name
    // they give adds one to rows, which must reach two per band.
    for (const auto& row : characterTable)
    {
        if (juce::String (row.character) != info.character || row.bands != info.bands)
            continue;
        for (const auto* follower : row.followers)
        {
            ++rows;
            expectUnitValues (followers, follower, { { "atktime", row.attack }, { "reltime", row.release }, { "dbFrom", row.dbFrom },
                                                     { "dbTo", row.dbTo }, { "resctpe", row.rescale }, { "rescshp", row.shape } });
        }
    }
    EXPECT_EQ (rows, 2 * info.bands);

    // Macros are checked by position: each must have its expected name, and midx must equal its
    // index, so Push 1 is 0 and In Gain is 5.
    const char* const macroNames[] = { "Push 1", "Push 2", "Push 3", "Denoise", "Clipper", "In Gain" };
    const auto macros = unitsOf (document.getMacroModSources());
    ASSERT_EQ (macros.size(), std::size (macroNames));
    for (size_t i = 0; i < macros.size(); ++i)
    {
        EXPECT_EQ (nameOf (*macros[i]), macroNames[i]);
        expectCommitted (*macros[i], macroNames[i], { { "midx", (double) i } });
    }

    // Every unit named "Mod Source" among the AR sources must commit these timing values.
    expectUnitValues (document.getArModSources(), "Mod Source",
                      { { "atkts.tval", 0.001 }, { "holdts.tval", 0.0 }, { "relts.tval", 0.001 }, { "atkts.bpms", 0 },
                        { "atkts.dnfac", 1 }, { "atkts.dnval", 0 }, { "relts.bpms", 0 }, { "relts.dnfac", 1 }, { "relts.dnval", 0 } });
}

TEST_P (LoadedModeDocuments, FrameAndControlValues)
{
    ASSERT_TRUE (loaded.loaded);
    // Values on the document node itself, then on its control node.
    expectCommitted (document, "document", { { "latcomp", 2 }, { "latms", 0.0 } });
    expectCommitted (document.getControl(), "control",
                     { { "ctrlmidion", 1 }, { "ctrlscon", 0 }, { "voicingmode", 0 }, { "polyphony", 8 }, { "trgmidinote", 69 },
                       { "reltime", 0.1 }, { "gain", 0.0 }, { "prefilt", 0 }, { "prefiltaud", 0 }, { "prefiltfreq", 500.0 },
                       { "polyautofade", 0 } });

    // The control values the document asks for: the push macros of the bands it has.
    const auto& values = loaded.holder->documentHostValues;
    // The push macros are 1 for bands the document has and 0 for the others; Denoise is 1, Clipper
    // 0 and In Gain 1. Two bands give {1, 1, 0, 1, 0, 1}.
    const auto expectedMacros = std::array<float, 6> { 1.0f, info.bands >= 2 ? 1.0f : 0.0f, info.bands == 3 ? 1.0f : 0.0f, 1.0f, 0.0f, 1.0f };
    EXPECT_EQ (values.macro, expectedMacros);
    EXPECT_FLOAT_EQ (values.triggerOffThreshold, 0.4f);
    EXPECT_FLOAT_EQ (values.triggerOnThreshold, 0.6f);
    EXPECT_EQ (values.dryGain, 0.0f);
    EXPECT_EQ (values.wetGain, 1.0f);
    EXPECT_EQ (values.outputGain, 1.0f);

    // "outvol" carries a value only in two documents.
    const auto outvol = loaded.holder->documentTree.getChildWithProperty ("id", "outvol");
    ASSERT_TRUE (outvol.isValid());
    // Only the 1-Band Stress and 3-Band Stress documents give it a value.
    const auto outvolSet = juce::String (info.title) == "1-Band Stress" || juce::String (info.title) == "3-Band Stress";
    EXPECT_EQ (outvol.hasProperty ("value"), outvolSet);
}

// Runs every test once for each of the nine documents, by index 0 to 8, named through nameOfParam.
INSTANTIATE_TEST_SUITE_P (Nine, LoadedModeDocuments, testing::Range<size_t> (0, std::size (modeDocuments)), nameOfParam);
} // namespace quorvane::test
