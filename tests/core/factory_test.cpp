#include "core/factory.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Probe : public CNamedObject {
public:
    explicit Probe(int kind) : kind(kind) { ++alive; }
    ~Probe() override { --alive; }
    int kind;
    static int alive;
};
int Probe::alive = 0;

class OtherKind : public CNamedObject {};

CNamedObject* MakeFirst() { return new Probe(1); }
CNamedObject* MakeSecond() { return new Probe(2); }
CNamedObject* MakeOther() { return new OtherKind; }
CNamedObject* MakeNothing() { return nullptr; }

void RegisterProbes() {
    RegisterCreator(L"ProbeClass", &MakeFirst);
    RegisterCreator(L"ProbeClass", &MakeSecond);  // ignored: the first creator stays
    RegisterCreator(L"OtherClass", &MakeOther);
    RegisterCreator(L"NullClass", &MakeNothing);
    RegisterCreator(L"NoCreator", nullptr);
}

class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteCreatedObjects();
        RegisterClasses({&RegisterProbes});
    }
    void TearDown() override { DeleteCreatedObjects(); }
};

TEST_F(FactoryTest, KnowsTheThirtySixNamesInOrder) {
    const auto& names = FactoryClassNames();
    ASSERT_EQ(names.size(), 36u);
    EXPECT_EQ(names.front(), L"WebChannel");
    EXPECT_EQ(names[14], L"SettingComm");
    EXPECT_EQ(names[24], L"BaiduAPIComm");
    EXPECT_EQ(names.back(), L"CChromeFav");
}

TEST_F(FactoryTest, UnknownNameGivesNothingAndRecordsNothing) {
    EXPECT_EQ(CreateObjectByName(L"NoSuchClass"), nullptr);
    EXPECT_EQ(CreateObjectByName(L"probeclass"), nullptr);  // names are case-sensitive
    EXPECT_EQ(CreateObjectByName(L"NoCreator"), nullptr);
    EXPECT_EQ(CountCreatedObjects(), 0u);
    EXPECT_FALSE(IsClassRegistered(L"NoCreator"));
}

TEST_F(FactoryTest, FirstCreatorWinsAndEveryObjectIsKeptUntilDeleted) {
    auto* a = dynamic_cast<Probe*>(CreateObjectByName(L"ProbeClass"));
    auto* b = dynamic_cast<Probe*>(CreateObjectByName(L"ProbeClass"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->kind, 1);
    EXPECT_EQ(b->kind, 1);
    EXPECT_EQ(CreateObjectByName(L"NullClass"), nullptr);  // kept too, as a null entry
    EXPECT_EQ(CountCreatedObjects(), 3u);
    EXPECT_EQ(Probe::alive, 2);
    DeleteCreatedObjects();
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(CountCreatedObjects(), 0u);
}

TEST_F(FactoryTest, CheckedCreationRefusesAnObjectOfAnotherKind) {
    EXPECT_NE(CreateObjectAs<Probe>(L"ProbeClass"), nullptr);
    EXPECT_EQ(CreateObjectAs<Probe>(L"OtherClass"), nullptr);
    EXPECT_EQ(CreateObjectAs<Probe>(L"NoSuchClass"), nullptr);
    // The refused object still belongs to the factory and goes at exit.
    EXPECT_EQ(CountCreatedObjects(), 2u);
}

// A maker that gives its object up lets it go once no worker holds it: at once
// without a worker, otherwise with the last hold, whichever comes last.
TEST_F(FactoryTest, AGivenUpObjectGoesWithItsLastHold) {
    struct Step {
        void (*change)(CNamedObject*);
        int alive;
    };
    const struct Case {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"given up, no worker", {{&ReleaseCreatedObject, 0}}},
        {"worker ends after the maker", {{&HoldCreatedObject, 1}, {&ReleaseCreatedObject, 1}, {&DropCreatedObject, 0}}},
        {"worker ends before the maker",
         {{&HoldCreatedObject, 1}, {&DropCreatedObject, 1}, {&ReleaseCreatedObject, 0}}},
        {"two workers",
         {{&HoldCreatedObject, 1}, {&HoldCreatedObject, 1}, {&ReleaseCreatedObject, 1}, {&DropCreatedObject, 1},
          {&DropCreatedObject, 0}}},
        {"kept by its maker", {{&HoldCreatedObject, 1}, {&DropCreatedObject, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNamedObject* object = CreateObjectByName(L"ProbeClass");
        ASSERT_EQ(Probe::alive, 1);
        for (const Step& step : c.steps) {
            step.change(object);
            EXPECT_EQ(Probe::alive, step.alive);
        }
        EXPECT_EQ(CountCreatedObjects(), static_cast<size_t>(Probe::alive));
        DeleteCreatedObjects();
        EXPECT_EQ(Probe::alive, 0);
    }
}

// An object the factory did not make, or has destroyed, is never touched.
TEST_F(FactoryTest, HoldsOnObjectsItDoesNotKeepChangeNothing) {
    Probe own(3);
    HoldCreatedObject(&own);
    ReleaseCreatedObject(&own);
    DropCreatedObject(&own);
    ReleaseCreatedObject(nullptr);
    EXPECT_EQ(Probe::alive, 1);
    EXPECT_EQ(CountCreatedObjects(), 0u);
}

// At exit an object that a worker still holds is left to it: the worker that
// outlived its stop destroys it when it lets go, instead of using freed memory.
TEST_F(FactoryTest, TheExitLeavesAHeldObjectToItsWorker) {
    CNamedObject* held = CreateObjectByName(L"ProbeClass");
    CreateObjectByName(L"ProbeClass");
    HoldCreatedObject(held);
    DeleteCreatedObjects();
    EXPECT_EQ(Probe::alive, 1);
    DropCreatedObject(held);
    EXPECT_EQ(Probe::alive, 0);
    EXPECT_EQ(CountCreatedObjects(), 0u);
}

TEST(ReplaceAllRescanTest, ReplacesUntilNoneIsLeft) {
    std::wstring text = L"c:\\program files (x86)\\a;d:\\program files (x86)\\b";
    ReplaceAllRescan(L"program files", L"program files (x86)", text);
    EXPECT_EQ(text, L"c:\\program files\\a;d:\\program files\\b");

    std::wstring joined = L"aaab";
    ReplaceAllRescan(L"a", L"aa", joined);  // each replacement makes a new occurrence
    EXPECT_EQ(joined, L"ab");

    std::wstring growing = L"xa";
    ReplaceAllRescan(L"aa", L"a", growing);  // a replacement holding the needle ends too
    EXPECT_EQ(growing, L"xaa");
}

TEST(CommAppTest, FirstApplicationPointerStays) {
    CApp** shared = GetCommApp(nullptr);
    auto* first = reinterpret_cast<CApp*>(0x1000);
    auto* second = reinterpret_cast<CApp*>(0x2000);
    if (*shared == nullptr) {
        EXPECT_EQ(*GetCommApp(first), first);
    }
    CApp* kept = *shared;
    EXPECT_EQ(*GetCommApp(second), kept);
    EXPECT_EQ(GetCommApp(nullptr), shared);
}

}  // namespace
