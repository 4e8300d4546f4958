// CFrames: the cursor's frames in display order, a singly linked list of owned images.
// Positions are 1-based; position 0 stands before the first frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "image/bitmap.h"

namespace kesmar {

// One frame of the list: it owns the following node and its image (which may be null).
struct FrameNode {
  std::unique_ptr<FrameNode> Next;
  std::unique_ptr<CBitMap> Image;
};

class CFrames {
 public:
  CFrames() = default;
  CFrames(const CFrames&) = delete;
  CFrames& operator=(const CFrames&) = delete;
  ~CFrames();

  // Number of frames, always the number of nodes reachable from First().
  std::int32_t Count() const { return count_; }
  // The first node, null when the list is empty; walk with Next.
  const FrameNode* First() const { return first_.get(); }

  // Destroys every node and its image, without recursion.
  void Clear();
  // The image of frame p (lent, not handed over), or null outside 1..Count.
  CBitMap* Find(std::int32_t p) const;
  // Puts `image` right after frame p; p = 0 (or below) puts it first, p > Count appends.
  void InsertAfter(std::int32_t p, std::unique_ptr<CBitMap> image);
  // Appends all `images` in order, walking the list once.
  void Append(std::vector<std::unique_ptr<CBitMap>> images);
  // Removes frame p and destroys its image; nothing outside 1..Count.
  void DeleteAt(std::int32_t p);
  // Exchanges the images of frames p - 1 and p; nothing unless 2 <= p <= Count.
  void SwapWithPrevious(std::int32_t p);
  // Exchanges the images of frames p and p + 1; nothing unless 1 <= p < Count.
  void SwapWithNext(std::int32_t p);

 private:
  FrameNode* NodeAt(std::int32_t p) const;  // 1 <= p <= Count
  std::unique_ptr<FrameNode>& LinkAfter(std::int32_t p);  // the link that follows node p (0: the head)

  std::int32_t count_ = 0;
  std::unique_ptr<FrameNode> first_;
};

}  // namespace kesmar
