// Reader and writer of Windows animated cursors (RIFF "ACON").
#include "image/ani_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "common/bytes.h"
#include "image/ico_codec.h"

namespace kesmar {
namespace {

constexpr std::size_t kAnihSize = 36;
constexpr std::uint32_t kIconFlag = 1;  // frames are icon or cursor files

struct Chunk {
  std::string Id;
  std::span<const std::uint8_t> Data;
};

// The chunks of a RIFF body, each padded to an even length; nothing and a fault when one
// runs past the body.
std::optional<std::vector<Chunk>> Chunks(std::span<const std::uint8_t> body, std::string& fault) {
  std::vector<Chunk> chunks;
  std::size_t at = 0;
  while (body.size() - at >= 8) {
    const std::uint32_t size = LoadLe32(body.data() + at + 4);
    std::string id(reinterpret_cast<const char*>(body.data() + at), 4);
    if (size > body.size() - at - 8) {
      fault = "блок «" + id + "» длиннее файла";
      return std::nullopt;
    }
    chunks.push_back({std::move(id), body.subspan(at + 8, size)});
    at += 8 + static_cast<std::size_t>(size);
    if (size % 2 != 0 && at < body.size()) ++at;
  }
  return chunks;
}

void Put(std::vector<std::uint8_t>& out, const char* id) {
  out.resize(out.size() + 4);
  std::memcpy(out.data() + out.size() - 4, id, 4);
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.resize(out.size() + 4);
  StoreLe32(out.data() + out.size() - 4, v);
}

}  // namespace

CursorReadOutcome DecodeAni(std::span<const std::uint8_t> b, const std::string& fileName) {
  const auto refuse = [&](const std::string& what) {
    return CursorReadOutcome{nullptr, CursorRefusal(fileName, what)};
  };
  if (SniffCursorKind(b) != CursorKind::Ani) return refuse("нет заголовка RIFF ACON");
  // A RIFF size past the file's end is common in the wild: the file's end bounds it.
  const std::size_t riff = std::min<std::size_t>(LoadLe32(b.data() + 4), b.size() - 8);
  if (riff < 4) return refuse("заголовок RIFF обрезан");
  std::string fault;
  const auto top = Chunks(b.subspan(12, riff - 4), fault);
  if (!top) return refuse(fault);

  std::optional<std::span<const std::uint8_t>> anih, rate, seq;
  std::vector<std::span<const std::uint8_t>> icons;
  for (const Chunk& c : *top) {
    if (c.Id == "anih" && !anih) anih = c.Data;
    if (c.Id == "rate" && !rate) rate = c.Data;
    if (c.Id == "seq " && !seq) seq = c.Data;
    if (c.Id == "LIST" && c.Data.size() >= 4 && std::memcmp(c.Data.data(), "fram", 4) == 0) {
      const auto inner = Chunks(c.Data.subspan(4), fault);
      if (!inner) return refuse(fault);
      for (const Chunk& i : *inner)
        if (i.Id == "icon") icons.push_back(i.Data);
    }
  }
  if (!anih) return refuse("нет блока «anih»");
  if (anih->size() < kAnihSize) return refuse("блок «anih» короче 36 байт");
  const std::uint32_t steps = LoadLe32(anih->data() + 8);
  const std::uint32_t defaultRate = LoadLe32(anih->data() + 28);
  const std::uint32_t flags = LoadLe32(anih->data() + 32);
  if ((flags & kIconFlag) == 0) return refuse("кадры не в формате значков (флаг AF_ICON снят)");
  if (icons.empty()) return refuse("нет ни одного кадра (блок «LIST fram» пуст)");

  auto cursor = std::make_unique<DesktopCursor>();
  cursor->Kind = CursorKind::Ani;
  for (std::size_t i = 0; i < icons.size(); ++i) {
    IcoPictures read = DecodeIcoPictures(icons[i]);
    if (!read.Fault.empty()) return refuse("кадр " + std::to_string(i + 1) + ": " + read.Fault);
    cursor->Frames.push_back(std::move(read.Pictures));
  }
  // Without a sequence the frames play in order, whatever the step count says. A sequence
  // without its flag, or shorter than the count, is still taken as far as it goes.
  const bool sequenced = seq.has_value();
  std::size_t count = icons.size();
  if (sequenced) {
    const std::size_t entries = seq->size() / 4;
    count = steps == 0 ? entries : std::min<std::size_t>(steps, entries);
  }
  if (count == 0) return refuse("ноль шагов анимации (блок «seq » пуст)");
  cursor->Steps.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    CursorStep step;
    step.Frame = sequenced ? LoadLe32(seq->data() + 4 * i) : i;
    if (step.Frame >= icons.size())
      return refuse("шаг " + std::to_string(i + 1) + " ссылается на кадр " + std::to_string(step.Frame + 1) +
                    ", а кадров " + std::to_string(icons.size()));
    // A short rate chunk leaves the remaining steps at the default rate.
    const std::uint32_t jiffies = rate && rate->size() / 4 > i ? LoadLe32(rate->data() + 4 * i) : defaultRate;
    step.Seconds = jiffies / kJiffiesPerSecond;
    cursor->Steps.push_back(step);
  }
  return {std::move(cursor), {}};
}

std::uint32_t AniJiffiesOf(double framesPerSecond) {
  if (!(framesPerSecond > 0)) return 1;
  return static_cast<std::uint32_t>(std::clamp(std::lround(kJiffiesPerSecond / framesPerSecond), 1L, 0x7fffffffL));
}

std::vector<std::uint8_t> EncodeAni(const std::vector<const CBitMap*>& frames, const CursorExportOptions& options) {
  std::vector<std::uint8_t> out;
  out.reserve(12 + 8 + kAnihSize + 12 + frames.size() * (8 + 4286));  // headers, and each frame's .cur
  Put(out, "RIFF");
  Put32(out, 0);  // set at the end
  Put(out, "ACON");
  Put(out, "anih");
  Put32(out, kAnihSize);
  const auto n = static_cast<std::uint32_t>(frames.size());
  for (const std::uint32_t v : {static_cast<std::uint32_t>(kAnihSize), n, n, 32u, 32u, 32u, 1u,
                                AniJiffiesOf(options.FramesPerSecond), kIconFlag})
    Put32(out, v);
  Put(out, "LIST");
  const std::size_t listSizeAt = out.size();
  Put32(out, 0);
  Put(out, "fram");
  for (const CBitMap* frame : frames) {
    const std::vector<std::uint8_t> icon = EncodeCur(*frame, options);
    Put(out, "icon");
    Put32(out, static_cast<std::uint32_t>(icon.size()));
    out.insert(out.end(), icon.begin(), icon.end());
    if (icon.size() % 2 != 0) out.push_back(0);
  }
  StoreLe32(out.data() + listSizeAt, static_cast<std::uint32_t>(out.size() - listSizeAt - 4));
  StoreLe32(out.data() + 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

}  // namespace kesmar
