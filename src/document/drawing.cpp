#include "document/drawing.h"

namespace kesmar {

std::string DrawingLabel(DrawingTool tool) {
  switch (tool) {
    case DrawingTool::Pencil: return "карандаш";
    case DrawingTool::Line: return "линию";
    case DrawingTool::Rectangle: return "прямоугольник";
    case DrawingTool::Ellipse: return "эллипс";
    case DrawingTool::Fill: return "заливку";
    case DrawingTool::Replace: return "замену цвета";
    case DrawingTool::HotSpot: return "горячую точку";
    case DrawingTool::Picker: break;
  }
  return "рисование";
}

std::string TransformLabel(FrameTransform t, TransformScope scope) {
  std::string label;
  switch (t) {
    case FrameTransform::FlipHorizontal: label = "отражение по горизонтали"; break;
    case FrameTransform::FlipVertical: label = "отражение по вертикали"; break;
    case FrameTransform::RotateLeft: label = "поворот влево"; break;
    case FrameTransform::RotateRight: label = "поворот вправо"; break;
    case FrameTransform::Rotate180: label = "поворот на 180°"; break;
    case FrameTransform::ShiftLeft:
    case FrameTransform::ShiftRight:
    case FrameTransform::ShiftUp:
    case FrameTransform::ShiftDown: label = "сдвиг"; break;
  }
  switch (scope) {
    case TransformScope::Current: break;
    case TransformScope::Range: return label + " выбранных кадров";
    case TransformScope::All: return label + " всех кадров";
  }
  return label + " кадра";
}

}  // namespace kesmar
