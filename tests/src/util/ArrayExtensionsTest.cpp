// Array operations: results, the absent array, and the errors that name their argument.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "util/ArrayExtensions.h"

namespace {

using vellora::Array;
using vellora::ArrayExtensions;
using vellora::MakeArray;
using Ints = std::vector<int>;

// Each call builds a fresh array, so a pointer comparison against an earlier variable can succeed
// only if the operation handed that same array back.
Array<int> A(Ints v) {
    return MakeArray<int>(std::move(v));
}
// Declared with the exact matcher type so calls can deduce the element type; calls given a bare
// lambda spell it out, as in `Find<int>`.
const ArrayExtensions::Match<int> isThree = [](const int& v) { return v == 3; };

// Turns a thrown ArgumentError into the name of the argument it blames. A call that throws nothing
// yields a text no argument name can equal, so its table row fails; other exception types pass
// through.
template <typename F>
std::string ErrorParam(F&& f) {
    try {
        f();
    } catch (const vellora::ArgumentError& e) {
        return e.paramName();
    }
    return "<no error>";
}

TEST(ArrayExtensionsTest, BuildingOperationsLeaveTheSourceAlone) {
    auto source = A({1, 2, 3});
    EXPECT_EQ(*ArrayExtensions::RemoveAt(source, 1), (Ints{1, 3}));
    EXPECT_EQ(*ArrayExtensions::InsertAt(source, 3, 9), (Ints{1, 2, 3, 9}));  // n appends
    EXPECT_EQ(*ArrayExtensions::Add(source, 4), (Ints{1, 2, 3, 4}));
    EXPECT_EQ(*ArrayExtensions::Add(source, A({5, 6})), (Ints{1, 2, 3, 5, 6}));
    EXPECT_EQ(*ArrayExtensions::FindAll<int>(source, [](const int& v) { return v != 2; }), (Ints{1, 3}));
    // The first occurrence of each value keeps its place: the second 3 and the second 1 drop out,
    // leaving 3, 1, 2.
    EXPECT_EQ(*ArrayExtensions::Distinct(A({3, 1, 3, 2, 1})), (Ints{3, 1, 2}));
    // Checked after the calls above, so a write to the source by one of them would show here.
    EXPECT_EQ(*source, (Ints{1, 2, 3}));
    EXPECT_EQ(*ArrayExtensions::RemoveAt(A({7}), 0), Ints{});
}

TEST(ArrayExtensionsTest, AbsentArrays) {
    Array<int> none;
    EXPECT_EQ(*ArrayExtensions::Add(none, 1), Ints{1});
    // Absent plus absent stays absent rather than becoming an empty array. With a present source,
    // an absent `value` is an error instead, as the error table below shows.
    EXPECT_EQ(ArrayExtensions::Add(none, Array<int>{}), nullptr);
    EXPECT_EQ(*ArrayExtensions::Add(none, A({2})), Ints{2});
    EXPECT_FALSE(ArrayExtensions::Exists(none, 1));
    EXPECT_EQ(ArrayExtensions::IndexOf(none, 1), -1);
    // Index searches treat an absent array as having no match, whereas `Find` and `FindAllIndexOf`
    // throw for it.
    EXPECT_EQ(ArrayExtensions::FindIndex(none, isThree), -1);
    EXPECT_EQ(ArrayExtensions::FindLastIndex(none, isThree), -1);
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(none));
    EXPECT_TRUE(ArrayExtensions::IsNullOrEmpty(A({})));
    // An absent array counts as length 0, so both elements are padding.
    EXPECT_EQ(*ArrayExtensions::Resize(none, 2), (Ints{0, 0}));
}

TEST(ArrayExtensionsTest, ErrorsNameTheBrokenArgument) {
    Array<int> none;
    // Each row pairs the expected argument name with a call that breaks just that argument.
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"index", [] { ArrayExtensions::RemoveAt(A({}), 0); }},
        {"index", [] { ArrayExtensions::InsertAt(A({1}), 2, 0); }},
        {"source", [&] { ArrayExtensions::RemoveAt(none, 0); }},
        {"value", [] { ArrayExtensions::Add(A({1}), Array<int>{}); }},
        {"source", [&] { ArrayExtensions::Find(none, isThree); }},
        {"source", [&] { ArrayExtensions::FindAllIndexOf(none, isThree); }},
        {"size", [] { ArrayExtensions::Resize(A({1}), -1); }},
        {"indices",
         [] {
             // Absent indices are an error; an empty index array is accepted and moves nothing.
             ArrayExtensions::MoveUp(A({1, 2}), Array<int>{});
         }},
        {"j",
         [] {
             // Index 0 is valid and 2 equals the length, the first value out of range, so the
             // error must name the second index.
             ArrayExtensions::Swap(A({1, 2}), 0, 2);
         }},
        {"target",
         [] {
             // Two elements do not fit a target of length one.
             ArrayExtensions::CopyTo(A({1, 2}), A({0}));
         }},
    };
    for (const auto& [param, call] : cases) EXPECT_EQ(ErrorParam(call), param);
}

TEST(ArrayExtensionsTest, SearchesAndTheDuplicateRule) {
    auto source = A({3, 5, 3});
    EXPECT_EQ(ArrayExtensions::FindIndex(source, isThree), 0);
    EXPECT_EQ(ArrayExtensions::FindLastIndex(source, isThree), 2);
    // Each match reports the first index holding its value, not its own position: the 3s at 0 and
    // 2 both give 0.
    EXPECT_EQ(*ArrayExtensions::FindAllIndexOf(source, isThree), (Ints{0, 0}));
    // The survivor is the last 3, not the 5, so this overload is not a plain filter by the
    // predicate.
    EXPECT_EQ(*ArrayExtensions::RemoveAt(source, isThree), Ints{3});  // indices 0, 0: the first two go
    EXPECT_EQ(ArrayExtensions::CountIf(source, isThree), 2);
    // No match gives the element type's default, so a result of 0 alone cannot tell a miss from a
    // found 0; `FindIndex` can.
    EXPECT_EQ(ArrayExtensions::Find<int>(source, [](const int& v) { return v > 9; }), 0);

    auto names = MakeArray<std::string>({"m-bs-01", "m-jj-02"});
    EXPECT_EQ(ArrayExtensions::Find<std::string>(
                  names, [](const std::string& s) { return s.find("jj") != std::string::npos; }),
              "m-jj-02");
    auto unmatched = A({1, 2});
    EXPECT_EQ(ArrayExtensions::RemoveAt(unmatched, isThree), unmatched);  // the very same array
}

TEST(ArrayExtensionsTest, ResizeReturnsTheSameArrayOrAPaddedCopy) {
    auto source = A({1, 2});
    // An unchanged length returns the source itself, so writing through the result would also
    // change the source.
    EXPECT_EQ(ArrayExtensions::Resize(source, 2), source);
    EXPECT_EQ(*ArrayExtensions::Resize(source, 4), (Ints{1, 2, 0, 0}));
    EXPECT_EQ(*ArrayExtensions::Resize(source, 1), Ints{1});
}

TEST(ArrayExtensionsTest, MovesWorkInPlace) {
    // One index that cannot move cancels the whole call: with {0, 2} going up, index 2 stays put
    // too. Order matters for neighbours: down with {0, 1} first swaps positions 1 and 2, giving
    // {1, 3, 2}, then 0 and 1, giving {3, 1, 2}; starting from the front would give {2, 3, 1}.
    const std::vector<std::tuple<const char*, Ints, Ints, bool, Ints>> cases = {
        // name, source, indices, up?, result
        {"up", {1, 2, 3, 4}, {1, 3}, true, {2, 1, 4, 3}},
        {"up from 0 does nothing at all", {1, 2, 3, 4}, {0, 2}, true, {1, 2, 3, 4}},
        {"up empty", {1, 2}, {}, true, {1, 2}},
        {"down", {1, 2, 3, 4}, {0, 2}, false, {2, 1, 4, 3}},
        {"down ending at n-1 does nothing", {1, 2, 3}, {0, 2}, false, {1, 2, 3}},
        {"down chain runs from the last", {1, 2, 3}, {0, 1}, false, {3, 1, 2}},
    };
    for (const auto& [name, values, indices, up, expected] : cases) {
        SCOPED_TRACE(name);
        auto source = A(values);
        auto result =
            up ? ArrayExtensions::MoveUp(source, A(indices)) : ArrayExtensions::MoveDown(source, A(indices));
        // Compares pointers, then the contents: the caller's own array is changed and returned.
        EXPECT_EQ(result, source);
        EXPECT_EQ(*source, expected);
    }
    auto source = A({1, 3, 2});
    // The predicate overload finds the 3 at index 1 and swaps it with index 0.
    ArrayExtensions::MoveUp(source, isThree);
    EXPECT_EQ(*source, (Ints{3, 1, 2}));
}

TEST(ArrayExtensionsTest, InPlaceHelpers) {
    auto source = A({3, 1, 2});
    ArrayExtensions::Sort(source);
    EXPECT_EQ(*source, (Ints{1, 2, 3}));
    ArrayExtensions::Sort<int>(source, [](const int& a, const int& b) { return a > b; });
    EXPECT_EQ(*source, (Ints{3, 2, 1}));
    ArrayExtensions::Fill(source, 7);
    EXPECT_EQ(*source, (Ints{7, 7, 7}));
    auto one = A({5});
    // A single element has only one order, so the result is certain even without a given
    // generator.
    ArrayExtensions::Shuffle(one);
    EXPECT_EQ(*one, Ints{5});
    std::mt19937 seeded(1);
    auto many = A({1, 2, 3, 4, 5, 6});
    ArrayExtensions::Shuffle(many, &seeded);
    // Sorting a copy checks that no element was lost or repeated, without depending on the
    // shuffled order.
    auto sorted = *many;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (Ints{1, 2, 3, 4, 5, 6}));
    auto target = A({0, 0, 0});
    ArrayExtensions::CopyTo(A({1, 2}), target);
    // The target's tail beyond the copied elements keeps its old value.
    EXPECT_EQ(*target, (Ints{1, 2, 0}));
    int sum = 0;
    ArrayExtensions::ForEach<int>(target, [&](const int& v) { sum += v; });
    EXPECT_EQ(sum, 3);
}

TEST(ArrayExtensionsTest, EqualsComparesEngineObjectsByIdentityAndDestroyedAsAbsent) {
    auto a = engine::GameObject::CreateDetached("a");
    auto b = engine::GameObject::CreateDetached("b");
    using Refs = Array<engine::Ref<engine::GameObject>>;
    Refs none;
    Refs ab = MakeArray<engine::Ref<engine::GameObject>>({a.get(), b.get()});
    Refs ab2 = MakeArray<engine::Ref<engine::GameObject>>({a.get(), b.get()});
    Refs ba = MakeArray<engine::Ref<engine::GameObject>>({b.get(), a.get()});
    Refs aNull = MakeArray<engine::Ref<engine::GameObject>>({a.get(), nullptr});
    EXPECT_TRUE(ArrayExtensions::Equals(none, none));
    EXPECT_FALSE(ArrayExtensions::Equals(ab, none));
    EXPECT_TRUE(ArrayExtensions::Equals(ab, ab2));
    // The same objects in another order are not equal.
    EXPECT_FALSE(ArrayExtensions::Equals(ab, ba));
    EXPECT_FALSE(ArrayExtensions::Equals(ab, aNull));
    // Only b's state changes here: `ab` differed from `aNull` just above, and now its second
    // reference compares equal to null.
    engine::Object::DestroyImmediate(b.get());
    EXPECT_TRUE(ArrayExtensions::Equals(ab, aNull));
}

}  // namespace
