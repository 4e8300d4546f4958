#include "frames/frames.h"

#include <utility>

namespace kesmar {

CFrames::~CFrames() { Clear(); }

void CFrames::Clear() {
  // Unlink before destroying, so that no node's destructor frees a long tail recursively.
  while (first_) {
    std::unique_ptr<FrameNode> node = std::move(first_);
    first_ = std::move(node->Next);
    --count_;
  }
  count_ = 0;
}

FrameNode* CFrames::NodeAt(std::int32_t p) const {
  FrameNode* node = first_.get();
  for (std::int32_t i = 1; i < p; ++i) node = node->Next.get();
  return node;
}

std::unique_ptr<FrameNode>& CFrames::LinkAfter(std::int32_t p) {
  return p <= 0 ? first_ : NodeAt(p)->Next;
}

CBitMap* CFrames::Find(std::int32_t p) const {
  if (p <= 0 || p > count_) return nullptr;
  return NodeAt(p)->Image.get();
}

void CFrames::InsertAfter(std::int32_t p, std::unique_ptr<CBitMap> image) {
  if (p > count_) p = count_;
  std::unique_ptr<FrameNode>& link = LinkAfter(p);
  auto node = std::make_unique<FrameNode>();
  node->Image = std::move(image);
  node->Next = std::move(link);
  link = std::move(node);
  ++count_;
}

void CFrames::Append(std::vector<std::unique_ptr<CBitMap>> images) {
  std::unique_ptr<FrameNode>* link = &LinkAfter(count_);
  for (auto& image : images) {
    *link = std::make_unique<FrameNode>();
    (*link)->Image = std::move(image);
    link = &(*link)->Next;
    ++count_;
  }
}

void CFrames::DeleteAt(std::int32_t p) {
  if (p <= 0 || p > count_) return;
  std::unique_ptr<FrameNode>& link = LinkAfter(p - 1);
  std::unique_ptr<FrameNode> doomed = std::move(link);
  link = std::move(doomed->Next);
  --count_;
}

void CFrames::SwapWithPrevious(std::int32_t p) {
  if (p < 2 || p > count_) return;
  FrameNode* before = NodeAt(p - 1);
  std::swap(before->Image, before->Next->Image);
}

void CFrames::SwapWithNext(std::int32_t p) {
  if (p < 1 || p >= count_) return;
  FrameNode* node = NodeAt(p);
  std::swap(node->Image, node->Next->Image);
}

}  // namespace kesmar
