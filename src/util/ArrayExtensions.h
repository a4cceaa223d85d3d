/*
 * Static templates that search, build, reorder and compare shared arrays, together with the
 * exceptions they throw. The predicate forms of MoveUp, MoveDown and RemoveAt turn the predicate
 * into positions with FindAllIndexOf and pass these to the index forms. IndexOf, FindIndex and
 * FindLastIndex treat an absent array as one without a match, while operations that go through
 * Require throw for it. Nothing is locked, so everyone who holds the same array sees an in-place
 * change, and threads sharing one must coordinate themselves.
 */
#pragma once
// ArrayExtensions: generic operations on fixed-length arrays.
//
// An array is shared by reference, like the arrays of the engine's scripting side: Array<T> is a
// shared_ptr to a vector, null is the absent array, and "the very same array" is the same pointer.
// Building operations return a new array and leave the source alone; in-place ones change the given
// array and return it. Broken arguments throw ArgumentNullError / ArgumentOutOfRangeError /
// ArgumentError naming the argument; an in-place operation keeps what it had already done.

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace vellora {

template <typename T>
using Array = std::shared_ptr<std::vector<T>>;

template <typename T>
Array<T> MakeArray(std::initializer_list<T> items) {
    return std::make_shared<std::vector<T>>(items);
}
// Takes the vector by value and moves it into the shared one, so a caller who passes a temporary
// or uses std::move pays for no element copy.
template <typename T>
Array<T> MakeArray(std::vector<T> items) {
    return std::make_shared<std::vector<T>>(std::move(items));
}

class ArgumentError : public std::invalid_argument {
public:
    // The base class is initialised before the member, so the message is built while paramName
    // still holds its text. Only then is the string moved into paramName_.
    ArgumentError(std::string paramName, const std::string& message)
        : std::invalid_argument(message + " (parameter '" + paramName + "')"),
          paramName_(std::move(paramName)) {}
    const std::string& paramName() const { return paramName_; }

private:
    std::string paramName_;
};

// A handler for ArgumentError or std::invalid_argument catches this type as well, and paramName()
// tells which argument was absent.
class ArgumentNullError : public ArgumentError {
public:
    explicit ArgumentNullError(std::string paramName)
        : ArgumentError(std::move(paramName), "Value cannot be null") {}
};

class ArgumentOutOfRangeError : public ArgumentError {
public:
    explicit ArgumentOutOfRangeError(std::string paramName)
        : ArgumentError(std::move(paramName), "Index was out of range") {}
};

class ArrayExtensions {
public:
    // T cannot be deduced from a lambda passed as a Match. Callers must name the type, as in
    // FindIndex<int>(items, lambda), or pass a ready std::function. An empty Match throws
    // std::bad_function_call on its first call, so an array without elements does not reveal it.
    template <typename T>
    using Match = std::function<bool(const T&)>;

    template <typename T>
    static Array<T> RemoveAt(const Array<T>& source, int index) {
        Require(source, "source");
        if (index < 0 || index >= Size(source)) throw ArgumentOutOfRangeError("index");
        auto result = std::make_shared<std::vector<T>>(*source);
        result->erase(result->begin() + index);
        return result;
    }

    template <typename T>
    static Array<T> InsertAt(const Array<T>& source, int index, const T& value) {
        Require(source, "source");
        // Unlike in RemoveAt, the index may equal the length, which appends. For three elements 0
        // to 3 are valid here, but only 0 to 2 there.
        if (index < 0 || index > Size(source)) throw ArgumentOutOfRangeError("index");
        auto result = std::make_shared<std::vector<T>>(*source);
        result->insert(result->begin() + index, value);
        return result;
    }

    template <typename T>
    static Array<T> Add(const Array<T>& source, const T& value) {
        // An absent source counts as empty, so the result is a new array with just this value.
        if (!source) return MakeArray<T>({value});
        return InsertAt(source, Size(source), value);
    }

    template <typename T>
    static Array<T> Add(const Array<T>& source, const Array<T>& values) {
        // With an absent source the result is a copy of values, or null if both are absent. Absent
        // values with a present source are an error.
        if (!source) return values ? std::make_shared<std::vector<T>>(*values) : nullptr;
        Require(values, "value");
        auto result = std::make_shared<std::vector<T>>(*source);
        // The values go into the copy, so an array can be added to itself: 1, 2 becomes 1, 2, 1,
        // 2.
        result->insert(result->end(), values->begin(), values->end());
        return result;
    }

    template <typename T>
    static bool Exists(const Array<T>& source, const T& value) {
        return IndexOf(source, value) != -1;
    }

    template <typename T>
    static int IndexOf(const Array<T>& source, const T& value) {
        if (!source) return -1;
        for (int i = 0; i < Size(source); ++i) {
            if ((*source)[static_cast<std::size_t>(i)] == value) return i;
        }
        return -1;
    }

    template <typename T>
    static int FindIndex(const Array<T>& source, const Match<T>& match) {
        if (!source) return -1;
        for (int i = 0; i < Size(source); ++i) {
            if (match((*source)[static_cast<std::size_t>(i)])) return i;
        }
        return -1;
    }

    template <typename T>
    static int FindLastIndex(const Array<T>& source, const Match<T>& match) {
        if (!source) return -1;
        // Walks from the back, so the first hit is the last match and the elements before it are
        // not tested.
        for (int i = Size(source) - 1; i >= 0; --i) {
            if (match((*source)[static_cast<std::size_t>(i)])) return i;
        }
        return -1;
    }

    // Equal elements share the index of the first of them: a, b, a matching a gives 0, 0.
    template <typename T>
    static Array<int> FindAllIndexOf(const Array<T>& source, const Match<T>& match) {
        Require(source, "source");
        auto result = std::make_shared<std::vector<int>>();
        for (const T& element : *source) {
            // IndexOf searches from the front again for each match, so the cost can grow with the
            // square of the length. T needs an operator== besides the predicate.
            if (match(element)) result->push_back(IndexOf(source, element));
        }
        return result;
    }

    // The first match, or the element type's default (null for references, zero for numbers).
    template <typename T>
    static T Find(const Array<T>& source, const Match<T>& match) {
        Require(source, "source");
        for (const T& element : *source) {
            if (match(element)) return element;
        }
        // The default looks the same as a stored element with that value. Where zero or null may
        // be in the array, FindIndex tells the two cases apart.
        return T{};
    }

    template <typename T>
    static Array<T> FindAll(const Array<T>& source, const Match<T>& match) {
        Require(source, "source");
        auto result = std::make_shared<std::vector<T>>();
        for (const T& element : *source) {
            if (match(element)) result->push_back(element);
        }
        return result;
    }

    // The source itself when the size does not change (an absent source counts as length 0).
    template <typename T>
    static Array<T> Resize(const Array<T>& source, int size) {
        if (size < 0) throw ArgumentOutOfRangeError("size");
        // An absent source with size 0 therefore comes back as null, not as an empty array.
        if (size == Size(source)) return source;
        // The new slots start at the element type's default. Resizing 1, 2, 3 to 5 gives 1, 2, 3,
        // 0, 0, and to 2 gives 1, 2.
        auto result = std::make_shared<std::vector<T>>(static_cast<std::size_t>(size));
        if (source) {
            const auto keep = static_cast<std::size_t>(std::min(size, Size(source)));
            std::copy(source->begin(), source->begin() + static_cast<std::ptrdiff_t>(keep), result->begin());
        }
        return result;
    }

    // Indices are expected ascending; an empty list or a first entry 0 leaves the array as it is.
    template <typename T>
    static Array<T> MoveUp(const Array<T>& source, const Array<int>& indices) {
        Require(source, "source");
        Require(indices, "indices");
        // If the selection already touches the top, none of it moves, so selected elements keep
        // their distance from each other.
        if (indices->empty() || indices->front() == 0) return source;
        // Ascending order lets a block move as a whole. For a, b, c, d with indices 1 and 2, the
        // first swap gives b, a, c, d and the second b, c, a, d. In the reverse order c would
        // overtake b.
        for (int k : *indices) SwapChecked(*source, k - 1, k, "indices");
        return source;
    }

    template <typename T>
    static Array<T> MoveDown(const Array<T>& source, const Array<int>& indices) {
        Require(source, "source");
        Require(indices, "indices");
        // The mirror of MoveUp: a last index at the end of the array stops the whole move. The
        // indices are expected in ascending order here too.
        if (indices->empty() || indices->back() == Size(source) - 1) return source;
        // Goes through the indices backwards so a block stays together. For a, b, c, d with 1 and
        // 2, the swaps give a, b, d, c and then a, d, b, c.
        for (auto it = indices->rbegin(); it != indices->rend(); ++it)
            SwapChecked(*source, *it, *it + 1, "indices");
        return source;
    }

    template <typename T>
    static Array<T> MoveUp(const Array<T>& source, const Match<T>& match) {
        // The positions are collected completely before the first swap, so match sees only the
        // unmoved array.
        return MoveUp(source, FindAllIndexOf(source, match));
    }

    template <typename T>
    static Array<T> MoveDown(const Array<T>& source, const Match<T>& match) {
        return MoveDown(source, FindAllIndexOf(source, match));
    }

    // Removes at the matched indices from the last to the first; the source itself when nothing matches.
    template <typename T>
    static Array<T> RemoveAt(const Array<T>& source, const Match<T>& match) {
        Array<int> indices = FindAllIndexOf(source, match);
        Array<T> result = source;
        // Going backwards keeps the smaller indices valid. From a, b, c, d with 1 and 3, removing
        // 3 leaves a, b, c, and removing 1 then leaves a, c. Each round builds a new array, so the
        // source stays untouched.
        for (auto it = indices->rbegin(); it != indices->rend(); ++it) result = RemoveAt(result, *it);
        return result;
    }

    template <typename T>
    static int CountIf(const Array<T>& source, const Match<T>& match) {
        Require(source, "source");
        return static_cast<int>(std::count_if(source->begin(), source->end(), match));
    }

    template <typename T>
    static void ForEach(const Array<T>& source, const std::function<void(const T&)>& action) {
        Require(source, "source");
        // Tested up front, so an empty function is reported by name even when the array has no
        // elements. The action must not change the length of this array, as that would invalidate
        // the running loop.
        Require(action, "action");
        for (const T& element : *source) action(element);
    }

    template <typename T>
    static Array<T> Sort(const Array<T>& source) {
        Require(source, "source");
        // Orders by operator<. std::sort is not stable, so elements that compare equal may change
        // places.
        std::sort(source->begin(), source->end());
        return source;
    }

    // comp(a, b) is true when a goes before b.
    template <typename T>
    static Array<T> Sort(const Array<T>& source, const std::function<bool(const T&, const T&)>& comp) {
        Require(source, "source");
        Require(comp, "comp");
        // The comparison must be a strict weak ordering and return false for equal elements. One
        // written with <= gives std::sort undefined behaviour.
        std::sort(source->begin(), source->end(), comp);
        return source;
    }

    template <typename T>
    static Array<T> Fill(const Array<T>& source, const T& value) {
        Require(source, "source");
        std::fill(source->begin(), source->end(), value);
        return source;
    }

    // Fisher-Yates from the front; without a generator, a freshly seeded one.
    template <typename T>
    static Array<T> Shuffle(const Array<T>& source, std::mt19937* rand = nullptr) {
        Require(source, "source");
        std::mt19937 fresh(std::random_device{}());
        // A caller's generator is used by reference and moves on with each draw. An equally seeded
        // one therefore repeats the order for the same length, while a second call with the same
        // generator continues its sequence.
        std::mt19937& generator = rand ? *rand : fresh;
        const int n = Size(source);
        for (int i = 0; i < n; ++i) {
            // Draws from i to the end, with i included, so an element may stay where it is.
            // Drawing from the whole array in each step would make some orders more likely than
            // others.
            const int j = std::uniform_int_distribution<int>(i, n - 1)(generator);
            std::swap((*source)[static_cast<std::size_t>(i)], (*source)[static_cast<std::size_t>(j)]);
        }
        return source;
    }

    template <typename T>
    static Array<T> Swap(const Array<T>& source, int i, int j) {
        Require(source, "source");
        // Both indices are checked before anything is swapped, so a failing call leaves the array
        // unchanged.
        if (i < 0 || i >= Size(source)) throw ArgumentOutOfRangeError("i");
        if (j < 0 || j >= Size(source)) throw ArgumentOutOfRangeError("j");
        std::swap((*source)[static_cast<std::size_t>(i)], (*source)[static_cast<std::size_t>(j)]);
        return source;
    }

    template <typename T>
    static Array<T> Distinct(const Array<T>& source) {
        Require(source, "source");
        auto result = std::make_shared<std::vector<T>>();
        for (const T& element : *source) {
            // Keeps the first of equal elements in its place: 3, 1, 3, 2 gives 3, 1, 2. The search
            // through the result needs only operator==, at a cost that can grow with the square of
            // the length.
            if (std::find(result->begin(), result->end(), element) == result->end())
                result->push_back(element);
        }
        return result;
    }

    // Arrays of engine objects: the same objects in the same places; a destroyed object counts as absent.
    template <typename T>
    static bool Equals(const Array<engine::Ref<T>>& a, const Array<engine::Ref<T>>& b) {
        // Two absent arrays are equal, but an absent array and an empty one are not.
        if (!a && !b) return true;
        if (!a || !b || a->size() != b->size()) return false;
        for (std::size_t i = 0; i < a->size(); ++i) {
            if ((*a)[i].get() != (*b)[i].get()) return false;
        }
        return true;
    }

    template <typename T>
    static bool IsNullOrEmpty(const Array<T>& source) {
        return !source || source->empty();
    }

    // Checks the target's length first, so nothing is written when it is too short.
    template <typename T>
    static void CopyTo(const Array<T>& source, const Array<T>& target) {
        Require(source, "source");
        Require(target, "target");
        // A longer target is accepted, and its elements beyond the source's length keep their
        // values.
        if (target->size() < source->size())
            throw ArgumentError("target", "Destination array is not long enough");
        std::copy(source->begin(), source->end(), target->begin());
    }

private:
    // Works for anything that can be tested with !, here shared pointers and std::function. An
    // array that exists but is empty passes.
    template <typename P>
    static void Require(const P& value, const char* name) {
        if (!value) throw ArgumentNullError(name);
    }
    // Returns int because the indices of this class are ints, which also lets Size(source) - 1
    // become -1 for an empty array and end a backward loop at once.
    template <typename T>
    static int Size(const Array<T>& source) {
        return source ? static_cast<int>(source->size()) : 0;
    }
    // Takes the caller's parameter name, so an error from a bad neighbour position names "indices"
    // and not the internal a or b.
    template <typename T>
    static void SwapChecked(std::vector<T>& items, int a, int b, const char* name) {
        const int n = static_cast<int>(items.size());
        if (a < 0 || b < 0 || a >= n || b >= n) throw ArgumentOutOfRangeError(name);
        std::swap(items[static_cast<std::size_t>(a)], items[static_cast<std::size_t>(b)]);
    }
};

}  // namespace vellora
