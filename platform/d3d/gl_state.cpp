// The device's fixed-function state, vertex formats and pixel formats mapped onto OpenGL 2.1.
#include "platform/d3d/gl_state.h"

#include "platform/d3d/format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <utility>

namespace d3d::gl {
namespace {

// Divisor that turns an 8-bit colour channel into OpenGL's 0..1 range, so 0x80 becomes about
// 0.502.
constexpr float kChannel = 255.0f;
// Converts the device's radian angles to the degrees that glLightf takes for spot cut-offs.
constexpr float kDegreesPerRadian = 57.2957795f;
// Upper bound for both the material shininess and the spot exponent, the range OpenGL accepts for
// these two values.
constexpr float kMaxShininess = 128.0f;

// Turns the device's left-handed view space into OpenGL's right-handed eye space and back.
constexpr GLfloat kFlipZ[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};

// Render states hold floating-point values as their raw 32 bits, so this reinterprets the bits
// with memcpy rather than converting the integer.
float FloatOf(DWORD bits) {
  float value = 0.0f;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// A packed D3DCOLOR is ARGB with alpha in the top byte; 0x80FF0000 gives red 1, green 0, blue 0,
// alpha about 0.502. The alpha shift needs no mask because the value is unsigned.
std::array<GLfloat, 4> ColorOf(D3DCOLOR color) {
  return {static_cast<float>((color >> 16) & 0xFF) / kChannel,
          static_cast<float>((color >> 8) & 0xFF) / kChannel,
          static_cast<float>(color & 0xFF) / kChannel, static_cast<float>(color >> 24) / kChannel};
}

std::array<GLfloat, 4> ColorOf(const D3DCOLORVALUE& color) {
  return {color.r, color.g, color.b, color.a};
}

// Keeps the enable/disable branch out of the many state setters that take a boolean.
void Toggle(GLenum capability, bool on) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

// D3DCMP_ALWAYS and any unrecognised value both fall to GL_ALWAYS.
GLenum CompareOf(DWORD function) {
  switch (function) {
    case D3DCMP_NEVER:
      return GL_NEVER;
    case D3DCMP_LESS:
      return GL_LESS;
    case D3DCMP_EQUAL:
      return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
      return GL_LEQUAL;
    case D3DCMP_GREATER:
      return GL_GREATER;
    case D3DCMP_NOTEQUAL:
      return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
      return GL_GEQUAL;
    default:
      return GL_ALWAYS;
  }
}

// D3DBLEND_ONE and any unrecognised factor become GL_ONE; the two "both" factors are handled by
// BlendFactorsOf before this is reached.
GLenum BlendOf(DWORD factor) {
  switch (factor) {
    case D3DBLEND_ZERO:
      return GL_ZERO;
    case D3DBLEND_SRCCOLOR:
      return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
      return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
      return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
      return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
      return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
      return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
      return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
      return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
      return GL_SRC_ALPHA_SATURATE;
    default:
      return GL_ONE;
  }
}

// The source and destination factors. A "both" factor sets the two at once, in whichever of the
// two states it stands: programs name it for the destination too, meaning plain alpha blending.
std::pair<GLenum, GLenum> BlendFactorsOf(DWORD source, DWORD destination) {
  // The source is checked before the destination, so a "both" factor in the source wins when both
  // states hold one. BOTHINVSRCALPHA swaps the usual pair, giving (1 - As, As).
  for (const DWORD factor : {source, destination}) {
    if (factor == D3DBLEND_BOTHSRCALPHA) return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    if (factor == D3DBLEND_BOTHINVSRCALPHA) return {GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA};
  }
  // No "both" factor is present, so each state maps on its own.
  return {BlendOf(source), BlendOf(destination)};
}

// The device's saturating INCRSAT/DECRSAT correspond to OpenGL's clamping GL_INCR/GL_DECR, and its
// wrapping INCR/DECR to the _WRAP forms. KEEP and unknown values keep the stencil.
GLenum StencilOpOf(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO:
      return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
      return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
      return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
      return GL_DECR;
    case D3DSTENCILOP_INVERT:
      return GL_INVERT;
    case D3DSTENCILOP_INCR:
      return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
      return GL_DECR_WRAP;
    default:
      return GL_KEEP;
  }
}

// D3DFOG_LINEAR and anything else, including NONE, become GL_LINEAR; callers only enable fog when
// a mode other than NONE is chosen.
GLenum FogModeOf(DWORD mode) {
  switch (mode) {
    case D3DFOG_EXP:
      return GL_EXP;
    case D3DFOG_EXP2:
      return GL_EXP2;
    default:
      return GL_LINEAR;
  }
}

// WRAP and any other mode repeat; BORDER uses the border colour that ApplySampler sets.
GLenum AddressOf(DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_MIRROR:
      return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP:
      return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER:
      return GL_CLAMP_TO_BORDER;
    default:
      return GL_REPEAT;
  }
}

// Any minifying filter at or above LINEAR, which includes anisotropic, counts as linear. A mip
// filter of NONE (the default branch) picks a non-mipmapped filter, so textures without mip levels
// still sample.
GLenum MinFilterOf(DWORD min, DWORD mip) {
  const bool linear = min >= D3DTEXF_LINEAR;
  switch (mip) {
    case D3DTEXF_POINT:
      return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC:
      return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    default:
      return linear ? GL_LINEAR : GL_NEAREST;
  }
}

// D3DMATRIX is row-major for row vectors; read column-major by OpenGL it becomes the transpose for
// column vectors, which is the same transform, so no reordering is needed.
void LoadMatrix(const D3DMATRIX& matrix) { glLoadMatrixf(&matrix.m[0][0]); }

// Whether two values of a plain structure of 32-bit fields hold the same bits.
template <typename T>
bool Same(const T& a, const T& b) {
  // A byte compare: -0.0 and 0.0 count as different and equal NaN bits count as the same. That
  // only costs an extra state reapply, never a skipped one.
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// The view followed by the z flip (kFlipZ) into OpenGL's right-handed eye space.
D3DMATRIX EyeSpace(const D3DMATRIX& view) {
  // Negating column 2 is the same as multiplying by kFlipZ on the right: in row-vector form, it
  // negates each output z.
  D3DMATRIX eye = view;
  for (int row = 0; row < 4; ++row) eye.m[row][2] = -eye.m[row][2];
  return eye;
}
// Multiplies the current OpenGL matrix on the right, so the device matrix acts on vertices before
// whatever is already loaded.
void MultiplyMatrix(const D3DMATRIX& matrix) { glMultMatrixf(&matrix.m[0][0]); }

// ---- Pixel formats
// ---------------------------------------------------------------------------------

struct PixelFormat {
  // The internalformat passed to glTexImage2D, or the compressed format enum for DXT formats.
  GLint internal;
  GLenum format;  // 0 for block-compressed formats
  // Pixel data type for uncompressed uploads and reads; 0 alongside format 0 for compressed ones.
  GLenum type;
};

// Unknown formats fall back to the A8R8G8B8 layout. X8 and X4 formats get an internal format
// without alpha, so OpenGL samples their alpha as 1. R5G6B5 uses the non-reversed 5_6_5 type, with
// red in the top bits as the device has it.
PixelFormat PixelFormatOf(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case D3DFMT_X8R8G8B8:
      return {GL_RGB8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
    case D3DFMT_R8G8B8:
      return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case D3DFMT_R5G6B5:
      return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5:
      return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A1R5G5B5:
      return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4:
      return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case D3DFMT_X4R4G4B4:
      return {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case D3DFMT_L8:
      return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
    case D3DFMT_A8:
      return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
    case D3DFMT_V8U8:  // uploaded as BiasedOffsets
      return {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE};
    case D3DFMT_DXT1:
      return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0};
    case D3DFMT_DXT3:
      return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
    case D3DFMT_DXT5:
      return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
    default:
      return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV};
  }
}

// ---- Texture stages
// --------------------------------------------------------------------------------

GLint SourceOf(DWORD argument, UINT stage) {
  // Only the selector bits choose the source; the modifier flags are read by OperandOf.
  switch (argument & D3DTA_SELECTMASK) {
    case D3DTA_CURRENT:
      // At stage 0 there is no previous stage, so "current" means the interpolated vertex colour.
      return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    case D3DTA_TEXTURE:
      return GL_TEXTURE;
    case D3DTA_TFACTOR:
      return GL_CONSTANT;
    default:
      return GL_PRIMARY_COLOR;  // the diffuse colour, and the specular one (see gl.h)
  }
}

// The alpha combiner always takes alpha operands. In the colour combiner, ALPHAREPLICATE takes the
// source's alpha instead of its colour, and COMPLEMENT turns either into one minus it.
GLint OperandOf(DWORD argument, bool alpha) {
  const bool complement = (argument & D3DTA_COMPLEMENT) != 0;
  if (alpha || (argument & D3DTA_ALPHAREPLICATE)) {
    return complement ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  }
  return complement ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

// SELECTARG1/2 read only the chosen argument. BLENDTEXTUREALPHA reads the texture's alpha as its
// weight even when neither argument names the texture.
bool ReadsTexture(DWORD op, DWORD arg1, DWORD arg2) {
  const bool first = (arg1 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
  const bool second = (arg2 & D3DTA_SELECTMASK) == D3DTA_TEXTURE;
  if (op == D3DTOP_SELECTARG1) return first;
  if (op == D3DTOP_SELECTARG2) return second;
  return first || second || op == D3DTOP_BLENDTEXTUREALPHA;
}

// One channel group (colour or alpha) of a stage as OpenGL's combiner.
void SetCombiner(bool alpha, DWORD op, DWORD arg1, DWORD arg2, UINT stage) {
  // The RGB and alpha variants of each combiner enum differ only by name, so the same code serves
  // both groups through these four selectors.
  const GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum source0 = alpha ? GL_SOURCE0_ALPHA : GL_SOURCE0_RGB;
  const GLenum operand0 = alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB;
  const GLenum scale = alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE;
  // Fills source/operand slot 0 or 1; the slot enums are consecutive, so SOURCE0 + 1 is SOURCE1.
  const auto argument = [&](GLuint slot, DWORD arg) {
    glTexEnvi(GL_TEXTURE_ENV, source0 + slot, SourceOf(arg, stage));
    glTexEnvi(GL_TEXTURE_ENV, operand0 + slot, OperandOf(arg, alpha));
  };
  // Slot 2 supplies the weight of GL_INTERPOLATE, arg0 * arg2 + arg1 * (1 - arg2), which matches
  // the device's arg1 * alpha + arg2 * (1 - alpha) when slot 2 carries that alpha.
  const auto weight = [&](GLint source) {
    glTexEnvi(GL_TEXTURE_ENV, source0 + 2, source);
    glTexEnvi(GL_TEXTURE_ENV, operand0 + 2, GL_SRC_ALPHA);
  };
  GLint function = GL_MODULATE;
  float factor = 1.0f;
  // Both arguments are set first so every operation has them; the cases below only override slot 0
  // or add slot 2.
  argument(0, arg1);
  argument(1, arg2);
  switch (op) {
    case D3DTOP_SELECTARG1:
      function = GL_REPLACE;
      break;
    case D3DTOP_SELECTARG2:
      function = GL_REPLACE;
      // GL_REPLACE outputs slot 0, so argument 2 is moved into it.
      argument(0, arg2);
      break;
    case D3DTOP_MODULATE:
      break;
    case D3DTOP_MODULATE2X:
      // Scale is applied after the function; 2X and 4X use GL_MODULATE with RGB/ALPHA_SCALE of 2
      // or 4.
      factor = 2.0f;
      break;
    case D3DTOP_MODULATE4X:
      factor = 4.0f;
      break;
    case D3DTOP_ADD:
      function = GL_ADD;
      break;
    case D3DTOP_ADDSIGNED:
      // GL_ADD_SIGNED computes a + b - 0.5, matching the device's signed add; ADDSIGNED2X then
      // doubles it through the scale.
      function = GL_ADD_SIGNED;
      break;
    case D3DTOP_ADDSIGNED2X:
      function = GL_ADD_SIGNED;
      factor = 2.0f;
      break;
    case D3DTOP_SUBTRACT:
      function = GL_SUBTRACT;
      break;
    case D3DTOP_BLENDDIFFUSEALPHA:
      function = GL_INTERPOLATE;
      weight(GL_PRIMARY_COLOR);
      break;
    case D3DTOP_BLENDTEXTUREALPHA:
      function = GL_INTERPOLATE;
      weight(GL_TEXTURE);
      break;
    case D3DTOP_BLENDFACTORALPHA:
      function = GL_INTERPOLATE;
      weight(GL_CONSTANT);
      break;
    case D3DTOP_BLENDCURRENTALPHA:
      function = GL_INTERPOLATE;
      weight(stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS);
      break;
    case D3DTOP_DOTPRODUCT3:
      // The colour group uses DOT3_RGBA; the alpha group just outputs its first argument.
      function = alpha ? GL_REPLACE : GL_DOT3_RGBA;
      break;
    default:  // disabled alpha, bump-environment operations: the previous stage passes through
      function = GL_REPLACE;
      argument(0, D3DTA_CURRENT);
      break;
  }
  // The function and scale are written last, after every case has chosen them and set its sources.
  glTexEnvi(GL_TEXTURE_ENV, combine, function);
  glTexEnvf(GL_TEXTURE_ENV, scale, factor);
}

// The texture matrix of a stage in OpenGL's terms. The device feeds a 2-component coordinate as
// (u, v, 1, 0) and OpenGL as (s, t, 0, 1), so the third and fourth rows trade places; without
// projection OpenGL must divide by 1; generated eye-space coordinates come back to the device's z.
D3DMATRIX TextureMatrixOf(const D3DMATRIX& matrix, DWORD flags, UINT inputSize, bool generated) {
  // Rows are input components and columns output components in the device's row-vector form, so
  // result.m[2] is the weight of the third input coordinate and m[row][3] builds OpenGL's q.
  D3DMATRIX result = matrix;
  if (inputSize == 2 && !generated) {
    for (int column = 0; column < 4; ++column) {
      // The device's implicit 1 sits in the third input, OpenGL's in the fourth, so the
      // translation row moves down and the now-zero third input's row is cleared.
      result.m[3][column] = matrix.m[2][column];
      result.m[2][column] = 0.0f;
    }
  }
  if (generated) {
    // Generated coordinates are in OpenGL eye space, whose z is flipped from the device's, so the
    // z input row is negated to restore the device's sign.
    for (int column = 0; column < 4; ++column) result.m[2][column] = -result.m[2][column];
  }
  if (!(flags & D3DTTFF_PROJECTED)) {
    // OpenGL always divides by q, so without projection q is forced to the constant 1 by setting
    // column 3 to (0, 0, 0, 1).
    for (int row = 0; row < 4; ++row) result.m[row][3] = row == 3 ? 1.0f : 0.0f;
  } else {
    // The device divides by the last of the coordinates it counts, OpenGL by the fourth.
    const int last = static_cast<int>(std::clamp<DWORD>(flags & 0xFF, 1, 4)) - 1;
    // COUNT3 with PROJECTED gives last = 2, so q copies the r column and OpenGL divides by the
    // third output as the device would.
    for (int row = 0; row < 4; ++row) result.m[row][3] = result.m[row][last];
  }
  return result;
}

// The device's generation index sits in the upper 16 bits of TEXCOORDINDEX. Each mode drives S, T
// and R together; PASSTHRU and unknown values turn all three off.
void SetTexGen(DWORD mode) {
  const GLenum coordinates[] = {GL_S, GL_T, GL_R};
  const GLenum gens[] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R};
  GLint generation = 0;
  switch (mode) {
    case D3DTSS_TCI_CAMERASPACENORMAL:
      generation = GL_NORMAL_MAP;
      break;
    case D3DTSS_TCI_CAMERASPACEPOSITION:
      generation = GL_EYE_LINEAR;
      break;
    case D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR:
      generation = GL_REFLECTION_MAP;
      break;
    default:
      break;
  }
  // Q is never generated and keeps the coordinate's own fourth component.
  for (int i = 0; i < 3; ++i) {
    Toggle(gens[i], generation != 0);
    if (generation != 0) glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, generation);
  }
  if (generation == GL_EYE_LINEAR) {
    // Eye planes are taken through the inverse modelview at the time they are set.
    glMatrixMode(GL_MODELVIEW);
    // With an identity modelview the three planes are the eye axes, so S, T and R are the
    // eye-space x, y, z. The push and pop restore the modelview for the draw, and matrix mode
    // stays MODELVIEW, which ApplyStage changes next.
    glPushMatrix();
    glLoadIdentity();
    const GLfloat planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    for (int i = 0; i < 3; ++i) glTexGenfv(coordinates[i], GL_EYE_PLANE, planes[i]);
    glPopMatrix();
  }
}

// Collects the seven texture-stage states that live on an OpenGL texture object rather than on the
// texture unit.
SamplerValues SamplerValuesOf(const std::array<DWORD, kTextureStageStateCount>& ts) {
  return {ts[D3DTSS_ADDRESSU],  ts[D3DTSS_ADDRESSV],  ts[D3DTSS_ADDRESSW],   ts[D3DTSS_MAGFILTER],
          ts[D3DTSS_MINFILTER], ts[D3DTSS_MIPFILTER], ts[D3DTSS_BORDERCOLOR]};
}

// A binding without a sampler record is never current, so ApplySampler runs on every draw for it.
bool SamplerCurrent(const TextureBinding& texture, const SamplerValues& wanted) {
  return texture.sampler != nullptr && texture.sampler->set && texture.sampler->values == wanted;
}

// Gives the texture bound on the active unit a stage's sampling settings.
void ApplySampler(const TextureBinding& texture, const SamplerValues& values) {
  // The structured binding order must match SamplerValuesOf: U, V, W, mag, min, mip, border.
  const auto [addressU, addressV, addressW, mag, min, mip, border] = values;
  glTexParameteri(texture.target, GL_TEXTURE_WRAP_S, AddressOf(addressU));
  glTexParameteri(texture.target, GL_TEXTURE_WRAP_T, AddressOf(addressV));
  glTexParameteri(texture.target, GL_TEXTURE_WRAP_R, AddressOf(addressW));
  // Anisotropic magnification is mapped to plain linear.
  glTexParameteri(texture.target, GL_TEXTURE_MAG_FILTER,
                  mag >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(texture.target, GL_TEXTURE_MIN_FILTER, MinFilterOf(min, mip));
  glTexParameterfv(texture.target, GL_TEXTURE_BORDER_COLOR,
                   ColorOf(static_cast<D3DCOLOR>(border)).data());
  // Records what the texture object now holds, so other stages or draws using the same texture
  // skip these calls.
  if (texture.sampler != nullptr) *texture.sampler = {values, true};
}

// A stage's combiner, coordinate generation and texture matrix, on the active unit.
void ApplyStage(const FixedFunctionState& state, const VertexLayout& layout, bool textured,
                UINT stage) {
  // Called with this stage's unit already selected by ApplyStages; every call below acts on the
  // active unit.
  const auto& ts = state.stageStates[stage];
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
  // D3DRS_TEXTUREFACTOR becomes the constant colour that D3DTA_TFACTOR selects through
  // GL_CONSTANT.
  glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR,
             ColorOf(static_cast<D3DCOLOR>(state.renderStates[D3DRS_TEXTUREFACTOR])).data());
  DWORD colorOp = ts[D3DTSS_COLOROP];
  DWORD alphaOp = ts[D3DTSS_ALPHAOP];
  // A first stage without a texture that would read one passes the diffuse colour on.
  if (!textured && stage == 0) {
    // Operation 0 hits SetCombiner's default branch, which replaces with "current"; at stage 0
    // that is the vertex colour.
    if (ReadsTexture(colorOp, ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2])) colorOp = 0;
    if (ReadsTexture(alphaOp, ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2])) alphaOp = 0;
  }
  SetCombiner(false, colorOp, ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2], stage);
  SetCombiner(true, alphaOp, ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2], stage);

  // The upper half of TEXCOORDINDEX chooses coordinate generation; the lower half chooses the
  // vertex's coordinate set.
  const DWORD generation = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF0000u;
  // Pre-transformed vertices are already in screen space, so generation from eye space would be
  // meaningless; they use their coordinates as given.
  SetTexGen(layout.pretransformed ? D3DTSS_TCI_PASSTHRU : generation);
  // Leaves the matrix mode on GL_TEXTURE; callers that load other matrices select their mode
  // themselves.
  glMatrixMode(GL_TEXTURE);
  const DWORD flags = ts[D3DTSS_TEXTURETRANSFORMFLAGS];
  if ((flags & 0xFF) == D3DTTFF_DISABLE || layout.pretransformed) {
    glLoadIdentity();
  } else {
    const UINT set = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    // A set the vertex does not have is treated as 2-component; SetVertexArrays disables that
    // unit's coordinate array anyway.
    const UINT size = set < layout.texCount ? layout.texSize[set] : 2;
    LoadMatrix(TextureMatrixOf(state.Transform(D3DTS_TEXTURE0 + stage), flags, size,
                               generation != D3DTSS_TCI_PASSTHRU));
  }
}

// ---- Lighting
// --------------------------------------------------------------------------------------

// Sets the enabled lights (mapped onto OpenGL's eight) with the view loaded, so that OpenGL keeps
// their positions in eye space, and the light model and material.
void ApplyLights(const FixedFunctionState& state, std::span<const D3DLIGHT8> lights, bool lit) {
  // Lights are set even when lighting is off, but callers pass an empty span then, so every OpenGL
  // light ends up disabled.
  Toggle(GL_LIGHTING, lit);
  UINT used = 0;
  for (const D3DLIGHT8& l : lights) {
    // Lights fill GL_LIGHT0 onward in span order; ApplyLightsAndWorld never passes more than
    // kMaxLights.
    const GLenum light = GL_LIGHT0 + used++;
    glEnable(light);
    glLightfv(light, GL_DIFFUSE, ColorOf(l.Diffuse).data());
    glLightfv(light, GL_SPECULAR, ColorOf(l.Specular).data());
    glLightfv(light, GL_AMBIENT, ColorOf(l.Ambient).data());
    const bool directional = l.Type == D3DLIGHT_DIRECTIONAL;
    // For a directional light OpenGL wants the direction towards the light with w = 0, hence the
    // negated device direction; other lights get their position with w = 1.
    const GLfloat position[4] = {
        directional ? -l.Direction.x : l.Position.x, directional ? -l.Direction.y : l.Position.y,
        directional ? -l.Direction.z : l.Position.z, directional ? 0.0f : 1.0f};
    glLightfv(light, GL_POSITION, position);
    const GLfloat direction[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
    glLightfv(light, GL_SPOT_DIRECTION, direction);
    const bool spot = l.Type == D3DLIGHT_SPOT;
    constexpr float kNoCone = 180.0f;  // degrees
    // The device's Phi is the full outer cone angle in radians, OpenGL's cut-off a half angle in
    // degrees: Phi = pi/2 gives 45. 180 is OpenGL's value for no cone.
    glLightf(light, GL_SPOT_CUTOFF, spot ? l.Phi * 0.5f * kDegreesPerRadian : kNoCone);
    glLightf(light, GL_SPOT_EXPONENT, spot ? std::clamp(l.Falloff, 0.0f, kMaxShininess) : 0.0f);
    // A light whose three attenuation terms are all zero, and every directional light, gets
    // constant 1 so it does not divide by zero.
    const bool attenuated = !directional && (l.Attenuation0 != 0.0f || l.Attenuation1 != 0.0f ||
                                             l.Attenuation2 != 0.0f);
    glLightf(light, GL_CONSTANT_ATTENUATION, attenuated ? l.Attenuation0 : 1.0f);
    glLightf(light, GL_LINEAR_ATTENUATION, attenuated ? l.Attenuation1 : 0.0f);
    glLightf(light, GL_QUADRATIC_ATTENUATION, attenuated ? l.Attenuation2 : 0.0f);
  }
  // Any OpenGL light past those used is turned off, so lights removed since the last call stop
  // lighting.
  for (UINT rest = used; rest < kMaxLights; ++rest) glDisable(GL_LIGHT0 + rest);
  if (!lit) return;

  const auto& rs = state.renderStates;
  const bool specular = rs[D3DRS_SPECULARENABLE] != 0;
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ColorOf(static_cast<D3DCOLOR>(rs[D3DRS_AMBIENT])).data());
  glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs[D3DRS_LOCALVIEWER] != 0);
  // Separate specular colour adds specular after texturing; with specular off it is folded into
  // the single colour and the material below is black.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                specular ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
  const D3DMATERIAL8& m = state.material;
  const std::array<GLfloat, 4> none = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, ColorOf(m.Diffuse).data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ColorOf(m.Ambient).data());
  // With specular disabled the material's specular goes black so no highlight appears.
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular ? ColorOf(m.Specular).data() : none.data());
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, ColorOf(m.Emissive).data());
  // The device allows any power, OpenGL only 0..128, so larger powers light as 128.
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, kMaxShininess));
  Toggle(GL_NORMALIZE, rs[D3DRS_NORMALIZENORMALS] != 0);
}

// Which material colour follows the vertex colour, or 0 for none.
GLenum ColorMaterialOf(const FixedFunctionState& state, const VertexLayout& layout) {
  const auto& rs = state.renderStates;
  // Colour material needs both the render state and a diffuse colour in the vertex; without one
  // the material's own values are used.
  if (!rs[D3DRS_COLORVERTEX] || layout.diffuse == VertexLayout::kAbsent) return 0;
  const bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
  const bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
  // OpenGL tracks only one material colour, so diffuse and ambient take priority and emissive is
  // followed only when neither is chosen.
  if (diffuse && ambient) return GL_AMBIENT_AND_DIFFUSE;
  if (diffuse) return GL_DIFFUSE;
  if (ambient) return GL_AMBIENT;
  if (rs[D3DRS_EMISSIVEMATERIALSOURCE] == D3DMCS_COLOR1) return GL_EMISSION;
  return 0;
}

}  // namespace

// Walks the FVF fields in their fixed order, position, blend values, normal, point size, diffuse,
// specular, texture sets, giving each present field its byte offset. Example:
// XYZ|NORMAL|DIFFUSE|TEX1 puts the normal at 12, diffuse at 24 and set 0 at 28 with two floats.
VertexLayout LayoutOf(DWORD fvf) {
  VertexLayout layout;
  UINT offset = 0;
  const DWORD position = fvf & D3DFVF_POSITION_MASK;
  layout.pretransformed = position == D3DFVF_XYZRHW;
  constexpr UINT kFloat = 4;
  if (position == D3DFVF_XYZRHW) {
    offset = 4 * kFloat;
  } else if (position == D3DFVF_XYZ) {
    offset = 3 * kFloat;
  } else if (position != 0) {
    // XYZB1 .. XYZB5: one to five values after the position; with LASTBETA_UBYTE4 the last one
    // holds four matrix indices instead of a weight.
    const UINT betas = (position - D3DFVF_XYZRHW) / 2;
    layout.weights = (fvf & D3DFVF_LASTBETA_UBYTE4) ? betas - 1 : betas;
    offset = 3 * kFloat + betas * kFloat;
  }
  if (fvf & D3DFVF_NORMAL) {
    layout.normal = offset;
    offset += 3 * kFloat;
  }
  // Point size only takes space; no field records it.
  if (fvf & D3DFVF_PSIZE) offset += kFloat;
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuse = offset;
    // Diffuse and specular are each one packed 4-byte colour.
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout.specular = offset;
    offset += 4;
  }
  // At most eight sets are read, matching the texOffset and texSize arrays.
  layout.texCount = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
  for (UINT set = 0; set < layout.texCount; ++set) {
    constexpr UINT kSizes[4] = {2, 3, 4, 1};  // by D3DFVF_TEXTUREFORMATn
    layout.texOffset[set] = offset;
    // Each set's size sits in two bits starting at bit 16; codes 0, 1, 2, 3 mean 2, 3, 4 and 1
    // floats.
    layout.texSize[set] = kSizes[(fvf >> (16 + set * 2)) & 3];
    offset += layout.texSize[set] * kFloat;
  }
  return layout;
}

// D3DPT_TRIANGLELIST and unknown types draw as GL_TRIANGLES.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type) {
  switch (type) {
    case D3DPT_POINTLIST:
      return GL_POINTS;
    case D3DPT_LINELIST:
      return GL_LINES;
    case D3DPT_LINESTRIP:
      return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
      return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
      return GL_TRIANGLE_FAN;
    default:
      return GL_TRIANGLES;
  }
}

// OpenGL 2.1 has no texture of signed offsets: a V8U8 texel is sampled biased to unsigned, u + 128
// as red and v + 128 as green, with blue at full.
std::vector<BYTE> BiasedOffsets(const BYTE* pixels, UINT width, UINT height) {
  // XOR with 0x80 adds 128 modulo 256 to a signed byte: -128 becomes 0, 0 becomes 128, 127 becomes
  // 255.
  constexpr BYTE kSignBias = 0x80;
  constexpr BYTE kFull = 0xFF;
  // Texels are read as width * height packed pairs with no gap between rows; the output has three
  // bytes per texel.
  const size_t count = size_t{width} * height;
  std::vector<BYTE> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb[3 * i] = static_cast<BYTE>(pixels[2 * i] ^ kSignBias);
    rgb[3 * i + 1] = static_cast<BYTE>(pixels[2 * i + 1] ^ kSignBias);
    rgb[3 * i + 2] = kFull;
  }
  return rgb;
}

void UploadPixels(GLenum target, GLint level, D3DFORMAT format, UINT width, UINT height,
                  const BYTE* pixels) {
  // V8U8 is expanded to RGB first, DXT formats go through the compressed upload with SurfaceSize
  // giving the byte count, and everything else uploads directly.
  const PixelFormat gl = PixelFormatOf(format);
  if (format == D3DFMT_V8U8) {
    // The temporary lives until glTexImage2D returns, which has read the pixels by then.
    const std::vector<BYTE> rgb = BiasedOffsets(pixels, width, height);
    glTexImage2D(target, level, gl.internal, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, gl.format, gl.type, rgb.data());
  } else if (gl.format == 0) {
    glCompressedTexImage2D(target, level, static_cast<GLenum>(gl.internal),
                           static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                           static_cast<GLsizei>(SurfaceSize(format, width, height)), pixels);
  } else {
    glTexImage2D(target, level, gl.internal, static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, gl.format, gl.type, pixels);
  }
}

// Exposes only the internalformat, as used where storage is allocated without uploading pixels.
GLint InternalFormatOf(D3DFORMAT format) { return PixelFormatOf(format).internal; }

void UploadPixelsAt(GLint x, GLint y, D3DFORMAT format, UINT width, UINT height,
                    const BYTE* pixels) {
  const PixelFormat gl = PixelFormatOf(format);
  // Updates a region of level 0 of the 2D texture bound on the active unit.
  glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                  gl.format, gl.type, pixels);
}

void ReadPixels(GLint x, GLint y, D3DFORMAT format, UINT width, UINT height, BYTE* pixels) {
  const PixelFormat gl = PixelFormatOf(format);
  // Compressed formats have no readback layout, so the destination is left untouched.
  if (gl.format == 0) return;  // never a render target
  glReadPixels(x, y, static_cast<GLsizei>(width), static_cast<GLsizei>(height), gl.format, gl.type,
               pixels);
}

// The origin is added to every viewport position, so changing it invalidates only the cached
// projection and viewport.
void StateCache::SetOrigin(GLint x, GLint y) {
  if (x == originX_ && y == originY_) return;
  originX_ = x;
  originY_ = y;
  projectionValid_ = false;
}

void PretransformPositions(const BYTE* vertices, UINT stride, UINT first, UINT count,
                           const D3DVIEWPORT8& viewport, std::vector<float>* positions) {
  // Results are stored by vertex index, so the buffer covers indices 0 through first + count - 1
  // and the vertex pointer can address them directly.
  positions->resize((static_cast<size_t>(first) + count) * 4);
  const auto width = static_cast<float>(viewport.Width);
  const auto height = static_cast<float>(viewport.Height);
  for (UINT i = first; i < first + count; ++i) {
    float in[4];
    std::memcpy(in, vertices + static_cast<size_t>(i) * stride, sizeof in);
    // An RHW of 0 is treated as 1 so the division stays finite.
    const float w = in[3] != 0.0f ? 1.0f / in[3] : 1.0f;
    // Pixel centres lie on whole screen coordinates for the device and half-way for OpenGL.
    const float x = (in[0] + 0.5f - static_cast<float>(viewport.X)) / width * 2.0f - 1.0f;
    const float y = (in[1] + 0.5f - static_cast<float>(viewport.Y)) / height * 2.0f - 1.0f;
    // The device's 0..1 depth becomes OpenGL's -1..1, matching the 0..1 depth range
    // ApplyProjection sets for these vertices.
    const float z = in[2] * 2.0f - 1.0f;
    float* out = positions->data() + static_cast<size_t>(i) * 4;
    // Multiplying by w = 1/RHW gives back clip coordinates, so OpenGL's divide restores the screen
    // values and perspective-correct interpolation uses the vertex's own w.
    out[0] = x * w;
    out[1] = y * w;
    out[2] = z * w;
    out[3] = w;
  }
}

// Stages run up to, not including, the first one whose colour operation is DISABLE, and never past
// the number of texture units.
UINT ActiveStages(const FixedFunctionState& state, UINT units) {
  UINT active = 0;
  while (active < units && state.stageStates[active][D3DTSS_COLOROP] != D3DTOP_DISABLE) ++active;
  return active;
}

void StateCache::BindBuffer(GLenum kind, GLuint name) {
  // Slot 0 tracks the array buffer; any other target shares slot 1.
  const size_t slot = kind == GL_ARRAY_BUFFER ? 0 : 1;
  if (buffersValid_[slot] && buffers_[slot] == name) return;
  glBindBuffer(kind, name);
  buffers_[slot] = name;
  buffersValid_[slot] = true;
}

// Only texture bindings, vertex arrays and buffer bindings are invalidated; render, light and
// stage caches stay valid.
void StateCache::ForgetObjects() {
  bindingValid_.fill(false);
  arraysValid_ = false;
  buffersValid_.fill(false);
}

void StateCache::SetVertexArrays(const FixedFunctionState& state, const DrawInputs& inputs,
                                 const VertexSource& vertices) {
  const VertexLayout& layout = inputs.layout;
  const auto& rs = state.renderStates;
  // The cache key holds everything that changes which arrays are enabled or where they point.
  ArraysKey key{layout, vertices, {}, false, false};
  for (UINT stage = 0; stage < kMaxTextureStages; ++stage) {
    key.sets[stage] = state.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
  }
  key.lit = rs[D3DRS_LIGHTING] != 0 && !layout.pretransformed;
  // Specular goes through the secondary colour array only without lighting; lit draws get specular
  // from the light model instead.
  key.specular = layout.specular != VertexLayout::kAbsent && rs[D3DRS_SPECULARENABLE] && !key.lit;
  // Bound before the cache check because each pointer below is an offset into the buffer bound
  // when it is set.
  BindBuffer(GL_ARRAY_BUFFER, vertices.arrayBuffer);
  if (arraysValid_ && key.layout == arrays_.layout && key.vertices == arrays_.vertices &&
      key.sets == arrays_.sets && key.lit == arrays_.lit && key.specular == arrays_.specular) {
    return;
  }
  arrays_ = key;
  arraysValid_ = true;

  const auto s = static_cast<GLsizei>(vertices.stride);
  const BYTE* source = vertices.source;
  if (layout.normal != VertexLayout::kAbsent && key.lit) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, s, source + layout.normal);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    // With no normal array OpenGL would keep its last current normal, so a fixed zero normal is
    // set.
    glNormal3f(0.0f, 0.0f, 0.0f);
  }
  if (layout.diffuse != VertexLayout::kAbsent) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, source + layout.diffuse);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    // A vertex without diffuse colour draws white, so the texture stages see a neutral colour.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  Toggle(GL_COLOR_SUM, key.specular);
  if (key.specular) {
    glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
    glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, s, source + layout.specular);
  } else {
    glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
  }
  for (UINT stage = 0; stage < kMaxTextureStages; ++stage) {
    // Texture coordinate arrays follow the client active unit, which is distinct from the server
    // active unit that ApplyStages selects.
    glClientActiveTexture(GL_TEXTURE0 + stage);
    const UINT set = key.sets[stage];
    if (set < layout.texCount) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(static_cast<GLint>(layout.texSize[set]), GL_FLOAT, s,
                        source + layout.texOffset[set]);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
  }
  // Back to unit 0 so later client state calls act on the first unit.
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_VERTEX_ARRAY);
  if (vertices.positions != nullptr) {
    // Pre-transformed positions sit in memory, not in the buffer.
    BindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexPointer(4, GL_FLOAT, 4 * sizeof(float), vertices.positions);
  } else {
    // Three floats at offset 0; for XYZB formats the blend values that follow are skipped by the
    // stride.
    glVertexPointer(3, GL_FLOAT, s, source);
  }
}

void StateCache::ApplyProjection(const FixedFunctionState& state, bool pretransformed) {
  const D3DVIEWPORT8& viewport = state.viewport;
  // Pre-transformed vertices arrive in clip space from PretransformPositions, so only the identity
  // is compared and loaded for them.
  const D3DMATRIX projection =
      pretransformed ? IdentityMatrix() : state.Transform(D3DTS_PROJECTION);
  if (projectionValid_ && pretransformed == pretransformed_ && Same(viewport, viewport_) &&
      Same(projection, projection_)) {
    return;
  }
  projectionValid_ = true;
  pretransformed_ = pretransformed;
  viewport_ = viewport;
  projection_ = projection;
  // Both the viewport and the origin must be fixed before the early return compares them;
  // SetOrigin clears projectionValid_ for that reason.
  glViewport(originX_ + static_cast<GLint>(viewport.X), originY_ + static_cast<GLint>(viewport.Y),
             static_cast<GLsizei>(viewport.Width), static_cast<GLsizei>(viewport.Height));
  glMatrixMode(GL_PROJECTION);
  if (pretransformed) {
    // Pre-transformed depth was already mapped by PretransformPositions, so the full range is used
    // and the viewport's MinZ/MaxZ are ignored.
    glDepthRange(0.0, 1.0);
    glLoadIdentity();
    return;
  }
  glDepthRange(viewport.MinZ, viewport.MaxZ);
  // Clip space: y flips so that row 0 is the top, z goes from 0..w to -w..w, and the half-pixel
  // shift puts pixel centres where the device has them.
  const GLfloat toOpenGl[16] = {1,
                                0,
                                0,
                                0,
                                0,
                                -1,
                                0,
                                0,
                                0,
                                0,
                                2,
                                0,
                                1.0f / static_cast<float>(viewport.Width),
                                1.0f / static_cast<float>(viewport.Height),
                                -1,
                                1};
  // OpenGL multiplies on the right, so vertices pass kFlipZ first, undoing the eye-space flip,
  // then the device projection, then this matrix. The w column adds 1/Width to x, half a pixel of
  // 2/Width in normalised coordinates.
  glLoadMatrixf(toOpenGl);
  MultiplyMatrix(projection);
  glMultMatrixf(kFlipZ);
}

void StateCache::ApplyLightsAndWorld(const FixedFunctionState& state, const DrawInputs& inputs) {
  const bool pretransformed = inputs.layout.pretransformed;
  LightsKey key;
  key.lit = state.renderStates[D3DRS_LIGHTING] != 0 && !pretransformed;
  // The view is cached with its z flip already applied, so the modelview loaded below is world *
  // view * flip.
  key.view = pretransformed ? IdentityMatrix() : EyeSpace(state.Transform(D3DTS_VIEW));
  if (key.lit) {
    // Lights are taken in the container's iteration order; enabled lights beyond kMaxLights are
    // left out.
    for (const auto& [index, slot] : state.lights) {
      if (slot.enabled && key.lightCount < kMaxLights) key.lights[key.lightCount++] = slot.light;
    }
    const auto& rs = state.renderStates;
    key.model = {rs[D3DRS_AMBIENT], rs[D3DRS_LOCALVIEWER], rs[D3DRS_SPECULARENABLE],
                 rs[D3DRS_NORMALIZENORMALS]};
    key.material = state.material;
  }
  // Every part that ApplyLights writes is compared; an unlit key always has zero lights and
  // default model and material.
  const bool lightsKept =
      lightsValid_ && key.lit == lights_.lit && Same(key.view, lights_.view) &&
      key.model == lights_.model && Same(key.material, lights_.material) &&
      key.lightCount == lights_.lightCount &&
      std::equal(key.lights.begin(), key.lights.begin() + key.lightCount, lights_.lights.begin(),
                 [](const D3DLIGHT8& a, const D3DLIGHT8& b) { return Same(a, b); });
  if (!lightsKept) {
    // Lights take their positions through the current modelview, so the view alone is loaded while
    // they are set.
    glMatrixMode(GL_MODELVIEW);
    LoadMatrix(key.view);
    ApplyLights(state, std::span(key.lights).first(key.lightCount), key.lit);
    lights_ = key;
    lightsValid_ = true;
    // The modelview now holds only the view, so the world must be reloaded even if it did not
    // change.
    worldValid_ = false;
  }
  // A blended draw arrives in world space already.
  const D3DMATRIX world =
      pretransformed || inputs.blended ? IdentityMatrix() : state.Transform(D3DTS_WORLD);
  // Row-vector order: the world is applied first, then the flipped view.
  const D3DMATRIX modelView = Multiply(world, lights_.view);
  if (worldValid_ && Same(modelView, modelView_)) return;
  glMatrixMode(GL_MODELVIEW);
  LoadMatrix(modelView);
  modelView_ = modelView;
  worldValid_ = true;
}

void StateCache::ApplyRenderStates(const FixedFunctionState& state, const DrawInputs& inputs) {
  const auto& rs = state.renderStates;
  const VertexLayout& layout = inputs.layout;
  const bool lit = rs[D3DRS_LIGHTING] != 0 && !layout.pretransformed;
  // Beyond the render states, the result also depends on whether a depth surface exists, whether
  // vertices are pre-transformed and whether lighting is on.
  const std::array<bool, 3> renderInputs = {inputs.hasDepth, layout.pretransformed, lit};
  const GLenum colorMaterial = lit ? ColorMaterialOf(state, layout) : 0;
  // The whole render-state array is compared, so a change to any state, used here or not,
  // reapplies all of them.
  if (renderStatesValid_ && renderInputs == renderInputs_ && rs == renderStates_ &&
      colorMaterial == colorMaterial_) {
    return;
  }
  renderStatesValid_ = true;
  renderInputs_ = renderInputs;
  renderStates_ = rs;
  colorMaterial_ = colorMaterial;

  // The colour material target must be chosen before GL_COLOR_MATERIAL is enabled, or the current
  // colour would be copied into the old target.
  if (colorMaterial != 0) glColorMaterial(GL_FRONT_AND_BACK, colorMaterial);
  Toggle(GL_COLOR_MATERIAL, colorMaterial != 0);

  // Depth testing needs a depth surface; without one ZENABLE is ignored.
  const bool depth = inputs.hasDepth && rs[D3DRS_ZENABLE] != 0;
  Toggle(GL_DEPTH_TEST, depth);
  glDepthFunc(CompareOf(rs[D3DRS_ZFUNC]));
  glDepthMask(rs[D3DRS_ZWRITEENABLE] != 0 ? GL_TRUE : GL_FALSE);
  const float bias = static_cast<float>(rs[D3DRS_ZBIAS]);
  Toggle(GL_POLYGON_OFFSET_FILL, bias != 0.0f);
  // Negative units pull geometry towards the viewer, so a higher ZBIAS draws in front of coplanar
  // surfaces.
  glPolygonOffset(0.0f, -bias);

  // Rows run top down, so what the device sees clockwise OpenGL sees counter-clockwise.
  glFrontFace(GL_CCW);
  Toggle(GL_CULL_FACE, rs[D3DRS_CULLMODE] != D3DCULL_NONE);
  // CW culls the device's clockwise faces, which OpenGL treats as front faces; CCW and any other
  // value cull the back.
  glCullFace(rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK);
  glPolygonMode(GL_FRONT_AND_BACK, rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                                   : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                                             : GL_FILL);
  glShadeModel(rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH);
  // The point size render state holds float bits; sizes below 1 are raised to 1.
  glPointSize(std::max(FloatOf(rs[D3DRS_POINTSIZE]), 1.0f));

  Toggle(GL_ALPHA_TEST, rs[D3DRS_ALPHATESTENABLE] != 0);
  // Only the low byte of ALPHAREF counts: 0x80 becomes about 0.502.
  glAlphaFunc(CompareOf(rs[D3DRS_ALPHAFUNC]),
              static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF) / kChannel);
  Toggle(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
  const auto [sourceFactor, destinationFactor] =
      BlendFactorsOf(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND]);
  glBlendFunc(sourceFactor, destinationFactor);
  const DWORD write = rs[D3DRS_COLORWRITEENABLE];
  // COLORWRITEENABLE bits 0 to 3 are red, green, blue and alpha.
  glColorMask((write & 1) != 0, (write & 2) != 0, (write & 4) != 0, (write & 8) != 0);

  // The stencil is kept with the depth surface, so without one the stencil test stays off.
  Toggle(GL_STENCIL_TEST, inputs.hasDepth && rs[D3DRS_STENCILENABLE] != 0);
  glStencilFunc(CompareOf(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF]),
                rs[D3DRS_STENCILMASK]);
  glStencilOp(StencilOpOf(rs[D3DRS_STENCILFAIL]), StencilOpOf(rs[D3DRS_STENCILZFAIL]),
              StencilOpOf(rs[D3DRS_STENCILPASS]));
  glStencilMask(rs[D3DRS_STENCILWRITEMASK]);

  const DWORD fogMode =
      rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
  // Pre-transformed vertices carry no eye-space depth here, so fog stays off for them.
  const bool fog = rs[D3DRS_FOGENABLE] != 0 && fogMode != D3DFOG_NONE && !layout.pretransformed;
  Toggle(GL_FOG, fog);
  if (fog) {
    glFogi(GL_FOG_MODE, static_cast<GLint>(FogModeOf(fogMode)));
    glFogf(GL_FOG_START, FloatOf(rs[D3DRS_FOGSTART]));
    glFogf(GL_FOG_END, FloatOf(rs[D3DRS_FOGEND]));
    glFogf(GL_FOG_DENSITY, FloatOf(rs[D3DRS_FOGDENSITY]));
    glFogfv(GL_FOG_COLOR, ColorOf(static_cast<D3DCOLOR>(rs[D3DRS_FOGCOLOR])).data());
    // Range fog (by the distance to the eye, not the depth) is a feature of vertex fog.
    const bool range = rs[D3DRS_RANGEFOGENABLE] != 0 && rs[D3DRS_FOGTABLEMODE] == D3DFOG_NONE;
    // GL_FOG_DISTANCE_MODE_NV comes from an NVIDIA extension; radial distance is used for range
    // fog and plane distance otherwise.
    glFogi(GL_FOG_DISTANCE_MODE_NV, range ? GL_EYE_RADIAL_NV : GL_EYE_PLANE_ABSOLUTE_NV);
  }
}

void StateCache::ApplyStages(const FixedFunctionState& state, const DrawInputs& inputs) {
  const VertexLayout& layout = inputs.layout;
  // Outside Apply unit 0 is the active one, which texture uploads rely on.
  UINT activeUnit = 0;
  // Tracks the active unit so glActiveTexture is called only when a stage actually needs work.
  const auto select = [&activeUnit](UINT unit) {
    if (unit == activeUnit) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    activeUnit = unit;
  };
  const UINT active = ActiveStages(state, units_);
  for (UINT stage = 0; stage < units_; ++stage) {
    if (stage >= active) {
      // A unit already known to be off needs no calls.
      if (bindingValid_[stage] && !unitOn_[stage]) continue;
      select(stage);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_CUBE_MAP);
      bindingValid_[stage] = true;
      unitOn_[stage] = false;
      continue;
    }
    const TextureBinding& texture = inputs.textures[stage];
    // A binding is trusted only when it was recorded with the unit on; a disabled unit is rebound
    // when it comes back into use.
    const bool known = bindingValid_[stage] && unitOn_[stage];
    if (!known || !(texture == bindings_[stage])) {
      select(stage);
      // A unit has one enable per target, so switching between 2D and cube maps disables the other
      // target before enabling the new one.
      if (!known || texture.target != bindings_[stage].target) {
        glDisable(texture.target == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D);
        glEnable(texture.target);
      }
      glBindTexture(texture.target, texture.name);
      bindings_[stage] = texture;
      bindingValid_[stage] = true;
      unitOn_[stage] = true;
    }

    const auto& ts = state.stageStates[stage];
    const UINT set = ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    // The key covers every input that ApplyStage reads: the stage states, whether a texture is
    // bound, the texture factor, pre-transformation, the input coordinate size and the texture
    // matrix.
    const StageKey key = {ts,
                          texture.bound,
                          state.renderStates[D3DRS_TEXTUREFACTOR],
                          layout.pretransformed,
                          set < layout.texCount ? layout.texSize[set] : 0,
                          state.Transform(D3DTS_TEXTURE0 + stage)};
    const StageKey& last = stages_[stage];
    if (!stageValid_[stage] || key.states != last.states || key.bound != last.bound ||
        key.textureFactor != last.textureFactor || key.pretransformed != last.pretransformed ||
        key.inputSize != last.inputSize || !Same(key.matrix, last.matrix)) {
      select(stage);
      ApplyStage(state, layout, texture.bound, stage);
      stages_[stage] = key;
      stageValid_[stage] = true;
    }
    const SamplerValues sampler = SamplerValuesOf(ts);
    // Sampling settings are held per texture object, so they are checked even when the stage's key
    // is unchanged, in case another stage used the same texture with different settings.
    if (!SamplerCurrent(texture, sampler)) {
      select(stage);
      ApplySampler(texture, sampler);
    }
  }
  // Leaves unit 0 active, as texture uploads outside Apply expect.
  select(0);
}

// Order matters: ApplyProjection leaves matrix mode on PROJECTION, and ApplyLightsAndWorld selects
// MODELVIEW itself. ApplyStages runs last because ApplyStage switches to GL_TEXTURE mode and
// changes the active unit before restoring unit 0.
void StateCache::Apply(const FixedFunctionState& state, const DrawInputs& inputs) {
  ApplyProjection(state, inputs.layout.pretransformed);
  ApplyLightsAndWorld(state, inputs);
  ApplyRenderStates(state, inputs);
  ApplyStages(state, inputs);
}

}  // namespace d3d::gl
