#include "document/step.h"

#include <numeric>
#include <utility>

namespace kesmar {

CCompoundStep::CCompoundStep(std::string label, std::vector<std::unique_ptr<CStep>> parts)
    : label_(std::move(label)), parts_(std::move(parts)) {}

void CCompoundStep::Do(CCursorContent& content) {
  for (const auto& part : parts_) part->Do(content);
}

void CCompoundStep::Undo(CCursorContent& content) {
  for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) (*part)->Undo(content);
}

std::size_t CCompoundStep::Bytes() const {
  return std::accumulate(parts_.begin(), parts_.end(), std::size_t{0},
                         [](std::size_t sum, const auto& part) { return sum + part->Bytes(); });
}

std::int32_t CCompoundStep::PositionAfter(std::int32_t position) const {
  for (const auto& part : parts_) position = part->PositionAfter(position);
  return position;
}

bool CCompoundStep::CountColorChange(bool forward, ColorCounts& change) const {
  for (const auto& part : parts_) {
    if (!part->CountColorChange(forward, change)) return false;
  }
  return true;
}

bool CCompoundStep::KeepsPosition() const {
  for (const auto& part : parts_) {
    if (!part->KeepsPosition()) return false;
  }
  return true;
}

}  // namespace kesmar
