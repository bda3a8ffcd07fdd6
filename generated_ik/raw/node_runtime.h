#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvo::raw_ik {

/// Capacity of every fixed list of a solver-graph run: candidate records and indices per node.
constexpr int32_t kListCapacity = 128;

/// The six joint values of one raw solution, joints 1 to 6 in the solver's raw convention.
using YaikSolution = std::array<double, 6>;

/// The unknowns of one candidate of a solver graph: @p N doubles (7 or 8), six joint slots and one
/// or two auxiliary ones. A fresh record is all zeros.
template <int N>
using RawSolution = std::array<double, N>;

/// The cosine and sine of one angle.
struct CosSin
{
    double c; ///< cos φ
    double s; ///< sin φ
};

/// What is known of the cosines and sines of one record's slots: the steps of a graph read those
/// of the same angles in node after node, and each costs a call of the math library.
template <int N>
struct SlotTrig
{
    /// Bit k set: angle[k], c[k] and s[k] hold a slot value and its cosine and sine.
    uint32_t known;
    std::array<double, N> angle;
    std::array<double, N> c;
    std::array<double, N> s;

    /// cos and sin of @p value, the current value of @p slot: the stored pair when it was computed
    /// from the same bits (so a slot written since, or −0 against +0, is computed afresh), else
    /// std::cos and std::sin, stored. The same values the library gives every time.
    CosSin of(int slot, double value);
};

/// A list of at most kListCapacity items kept inline; items from the count on are meaningless.
template <class T>
struct FixedList
{
    /// An empty list. User-provided so that value-initialisation (a vector growing by node lists)
    /// does not zero the items first.
    FixedList() : count(0) {}

    /// The items; only the first count are meaningful. Never cleared, so construction leaves them undefined.
    std::array<T, kListCapacity> items;
    /// Number of items held, 0 to kListCapacity.
    int32_t count;

    /// Copies @p value to the end and returns its index; -1, changing nothing, when the list is full
    /// (a count that is not below the capacity as an unsigned number, so a negative one, counts as full).
    int32_t push(const T& value);
    /// Empties the list (the items stay as they are).
    void reset() { count = 0; }
};

/// The record indices waiting at one node of a graph.
using NodeIndexList = FixedList<int32_t>;

/// The candidate records of one run with a validity flag per record slot. Indices are handed out
/// in increasing order and never reused within a run; a dropped record keeps its slots and index.
template <int N>
struct SolutionQueue
{
    /// The records, index = position.
    FixedList<RawSolution<N>> records;
    /// 1 = the record at that index is a live candidate, 0 = dropped or never filled. Undefined until reset().
    std::array<uint8_t, kListCapacity> valid;
    /// The cosines and sines known of each record, index = position. Undefined beyond count().
    std::array<SlotTrig<N>, kListCapacity> trig;

    /// Pushes @p record and marks it live; returns its index, or -1 (no flag set) when the queue is full.
    int32_t push(const RawSolution<N>& record)
    {
        const int32_t index = records.push(record);
        if (index >= 0) {
            valid[static_cast<std::size_t>(index)] = 1;
            trig[static_cast<std::size_t>(index)].known = 0;
        }
        return index;
    }
    /// Pushes a copy of the record at @p source (below count()) with @p value in @p slot, live, with
    /// the cosines and sines known of the source; returns its index, or -1 when the queue is full.
    int32_t pushCopy(int32_t source, int slot, double value)
    {
        RawSolution<N> copy = recordAt(source);
        copy[static_cast<std::size_t>(slot)] = value;
        const int32_t index = records.push(copy);
        if (index >= 0) {
            valid[static_cast<std::size_t>(index)] = 1;
            trig[static_cast<std::size_t>(index)] = trig[static_cast<std::size_t>(source)];
        }
        return index;
    }
    /// Count 0 and every flag 0.
    void reset()
    {
        records.reset();
        valid.fill(0);
    }
    /// Number of records pushed since the last reset.
    int32_t count() const { return records.count; }
    /// The record at @p index; no bounds check: callers pass indices below count().
    RawSolution<N>& recordAt(int32_t index) { return records.items[static_cast<std::size_t>(index)]; }
    const RawSolution<N>& recordAt(int32_t index) const { return records.items[static_cast<std::size_t>(index)]; }
    /// Whether the record at @p index (below count()) is a live candidate.
    bool isValid(int32_t index) const { return valid[static_cast<std::size_t>(index)] != 0; }
    /// Drops the record at @p index (below count()); its slots and index stay.
    void invalidate(int32_t index) { valid[static_cast<std::size_t>(index)] = 0; }
    /// cos and sin of @p slot of the record at @p index (below count()), computed once per value.
    CosSin cosSin(int32_t index, int slot)
    {
        return trig[static_cast<std::size_t>(index)].of(slot, recordAt(index)[static_cast<std::size_t>(slot)]);
    }
};

/// One list of waiting record indices per graph node (node 0 is the root) and a flag per node that
/// turns true when an index is appended. Storage grows on the first reset to a node count and is reused.
class NodeIndexWorkspace
{
public:
    /// Resizes to @p nodeCount nodes (at least 1; std::invalid_argument otherwise), empties every
    /// list, clears every flag, then sets the flag of node 0 so that the root node runs.
    void reset(int32_t nodeCount);
    /// Appends @p index to the list of @p node and sets its flag; false, changing nothing, when that
    /// list already holds kListCapacity indices. Throws std::out_of_range "invalid vector subscript"
    /// when @p node is negative or not below the node count.
    bool append(int32_t node, int32_t index);
    /// Whether anything was appended to @p node since the last reset (always true for node 0).
    /// Throws std::out_of_range "invalid vector<bool> subscript" when @p node is out of range.
    bool hasEntries(int32_t node) const;
    /// The list of @p node. Throws std::out_of_range "invalid vector subscript" when @p node is out of range.
    const NodeIndexList& list(int32_t node) const;
    /// Number of nodes of the last reset (0 before the first).
    int32_t nodeCount() const { return static_cast<int32_t>(m_lists.size()); }

private:
    /// One list per node.
    std::vector<NodeIndexList> m_lists;
    /// One flag per node; declared after the lists so it is released first.
    std::vector<bool> m_entryFlags;
};

/// The working storage of raw IK runs, owned by the caller (normally on its stack) and reusable:
/// each run resets queue and node lists and refills output.
template <int N>
struct RawIkWorkspace
{
    /// Candidate records of the last run.
    SolutionQueue<N> queue;
    /// Node lists of the last run.
    NodeIndexWorkspace nodes;
    /// The solutions of the last run, joints 1 to 6 in raw convention, in record-index order.
    std::vector<YaikSolution> output;
};

template <int N>
CosSin SlotTrig<N>::of(int slot, double value)
{
    const auto k = static_cast<std::size_t>(slot);
    const uint32_t bit = 1u << slot;
    if ((known & bit) != 0 && std::memcmp(&angle[k], &value, sizeof(double)) == 0)
        return {c[k], s[k]};
    angle[k] = value;
    c[k] = std::cos(value);
    s[k] = std::sin(value);
    known |= bit;
    return {c[k], s[k]};
}

template <class T>
int32_t FixedList<T>::push(const T& value)
{
    if (static_cast<uint32_t>(count) >= static_cast<uint32_t>(kListCapacity))
        return -1;
    items[static_cast<std::size_t>(count)] = value;
    return count++;
}

} // namespace orvo::raw_ik
