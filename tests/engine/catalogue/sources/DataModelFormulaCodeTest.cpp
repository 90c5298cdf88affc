#include "engine/datamodel/DocumentFixtures.h"

#include "catalogue/sources/DataModelFormulaCode.h"
#include "datamodel/RetireList.h"
#include "support/AllocationCounter.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarvex::test
{
namespace
{
struct CodeDocument : OneNodeDocument<DataModelFormulaCode>
{
    CodeDocument() : OneNodeDocument ("scode", juce::String ("Mod.in1")) {}

    FormulaProgram& committed() const { return node.getCommittedProgram(); }
};
} // namespace

// An edit and an undo's copy change the live text; the changing thread compiles it, and the value
// pass commits the text and its program together, without allocating, handing the old program to
// the retire list. The text reports on no channel: its change asks for no build.
TEST (DataModelFormulaCode, TheValuePassCommitsTheTextWithItsProgram)
{
    const std::pair<const char*, std::function<void (DataModelFormulaCode&, const char*)>> changes[] {
        { "edit", [] (DataModelFormulaCode& code, const char* text) { code.setValue (text); } },
        { "undo", [] (DataModelFormulaCode& code, const char* text) { code.copyTreeFrom (storedElement ("scode", "string", text)); } },
    };

    for (const auto& [name, change] : changes)
    {
        SCOPED_TRACE (name);
        CodeDocument doc;
        EXPECT_EQ (doc.committed().text, "Mod.in1");

        const FormulaProgram::Ptr before (&doc.committed());
        change (doc.node, "Mod.in1 *");
        EXPECT_EQ (doc.committed().text, "Mod.in1") << "until the value pass";
        EXPECT_EQ (doc.listener.records.back().channels, std::vector<int> {});

        {
            const quorvane::test::AllocationCounter counter;
            EXPECT_TRUE (doc.root.commitChanges (false));
            EXPECT_EQ (counter.allocations(), 0);
        }

        EXPECT_EQ (doc.node.committedValue, "Mod.in1 *");
        EXPECT_EQ (doc.committed().text, "Mod.in1 *");
        EXPECT_STREQ (doc.committed().expression.getError(), "Line 1, column 10: Unexpected end of expression");

        EXPECT_GT (before->getReferenceCount(), 1) << "held by the retire list";
        EXPECT_TRUE (quorvane::test::pumpMessagesUntil ([&] { return before->getReferenceCount() == 1; }));
    }
}

// Without room in the retire list for both, the text and its program wait together for a later pass.
TEST (DataModelFormulaCode, ACommitWithoutRoomKeepsTextAndProgramTogether)
{
    CodeDocument doc;
    doc.node.setValue ("Mod.in2");

    auto& retireList = doc.root.getRetireList();
    const int room = RetireList::capacity - retireList.getNumRetired() - 1;
    ASSERT_TRUE (retireList.reserve (room));
    for (int i = 0; i < room; ++i)
        retireList.retire (juce::String ("filler"));

    doc.root.commitChanges (false);
    EXPECT_TRUE (doc.node.isValueDirty());
    EXPECT_EQ (doc.node.committedValue, "Mod.in1");
    EXPECT_EQ (doc.committed().text, "Mod.in1");

    retireList.releaseAll();
    doc.root.commitChanges (false);
    EXPECT_FALSE (doc.node.isValueDirty());
    EXPECT_EQ (doc.node.committedValue, "Mod.in2");
    EXPECT_EQ (doc.committed().text, "Mod.in2");
}
} // namespace tarvex::test
