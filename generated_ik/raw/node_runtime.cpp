/*
 * Keeps, for each graph node, a list of record indices and a flag that the node has work.
 * runRawIkGraph calls reset() per target; append() then fills the lists that GraphRun::visit reads
 * through hasEntries() and list(). Node numbers outside the count given to reset() throw
 * std::out_of_range.
 */
#include "node_runtime.h"

#include <stdexcept>

namespace orvo::raw_ik {

namespace {

// The texts of MSVC's checked container subscripts, which the host already knows from other
// generated code.
const char* const kListSubscriptError = "invalid vector subscript";
const char* const kFlagSubscriptError = "invalid vector<bool> subscript";

bool isNodeInRange(int32_t node, std::size_t size)
{
    return node >= 0 && static_cast<std::size_t>(node) < size;
}

} // namespace

void NodeIndexWorkspace::reset(int32_t nodeCount)
{
    // Rejected before any change; flag 0 below needs at least one node.
    if (nodeCount < 1)
        throw std::invalid_argument("node count below 1");
    const auto size = static_cast<std::size_t>(nodeCount);
    m_lists.resize(size);
    m_entryFlags.resize(size);
    for (NodeIndexList& list : m_lists)
        list.reset();
    m_entryFlags.assign(size, false);
    // Node 0 is flagged with nothing appended, so that hasEntries(0) lets the root node run.
    m_entryFlags[0] = true;
}

bool NodeIndexWorkspace::append(int32_t node, int32_t index)
{
    if (!isNodeInRange(node, m_lists.size()))
        throw std::out_of_range(kListSubscriptError);
    // A negative result means the index was not stored; the flag then keeps its earlier value.
    if (m_lists[static_cast<std::size_t>(node)].push(index) < 0)
        return false;
    m_entryFlags[static_cast<std::size_t>(node)] = true;
    return true;
}

bool NodeIndexWorkspace::hasEntries(int32_t node) const
{
    if (!isNodeInRange(node, m_entryFlags.size()))
        throw std::out_of_range(kFlagSubscriptError);
    // Stays true after records are invalidated, so visit() still tests each one.
    return m_entryFlags[static_cast<std::size_t>(node)];
}

const NodeIndexList& NodeIndexWorkspace::list(int32_t node) const
{
    if (!isNodeInRange(node, m_lists.size()))
        throw std::out_of_range(kListSubscriptError);
    return m_lists[static_cast<std::size_t>(node)];
}

} // namespace orvo::raw_ik
