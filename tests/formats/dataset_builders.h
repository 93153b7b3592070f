/*
 * Helpers that build DataSet trees tersely for the format tests. data, array and dictionary each
 * create a node of one kind and fill it from their arguments, and nestedArrays chains Array nodes
 * into a deep tree without recursion.
 */
#pragma once

// Short builders of dataset values for the formats tests.

#include <initializer_list>
#include <string>
#include <utility>

#include "formats/dataset.h"

namespace formatstest {

inline cgp::DataSet data(const std::string& bytes) {
    cgp::DataSet value(cgp::DataSetKind::Data);
    value->stringValue = bytes;
    return value;
}

inline cgp::DataSet array(std::initializer_list<cgp::DataSet> elements) {
    cgp::DataSet value(cgp::DataSetKind::Array);
    for (const cgp::DataSet& e : elements) value->array.push_back(e);
    return value;
}

inline cgp::DataSet dictionary(std::initializer_list<std::pair<std::string, cgp::DataSet>> entries) {
    cgp::DataSet value(cgp::DataSetKind::Dictionary);
    // Assigning by key means that a later duplicate key in the list replaces the earlier value.
    for (const auto& e : entries) value->dictionary[e.first] = e.second;
    return value;
}

// Arrays nested depth deep (depth >= 1), the innermost holding the given elements.
inline cgp::DataSet nestedArrays(int depth, std::initializer_list<cgp::DataSet> innermost = {}) {
    cgp::DataSet top(cgp::DataSetKind::Array);
    // inner is a handle on the same node as top, so with depth 1 the loop does not run and the
    // elements go straight into top.
    cgp::DataSet inner = top;
    for (int level = 1; level < depth; ++level) {
        cgp::DataSet next(cgp::DataSetKind::Array);
        inner->array.push_back(next);
        inner = next;
    }
    for (const cgp::DataSet& e : innermost) inner->array.push_back(e);
    return top;
}

}  // namespace formatstest
