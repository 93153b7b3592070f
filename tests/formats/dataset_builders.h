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
    for (const auto& e : entries) value->dictionary[e.first] = e.second;
    return value;
}

}  // namespace formatstest
