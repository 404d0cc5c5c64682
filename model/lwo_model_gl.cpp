// lwo_model_gl.cpp - the model's GL side: its texture and its drawing.
// Needs a current GL context; depends on the JPEG texture loader.
#include <GL/gl.h>

#include <type_traits>

#include "assets/jpeg_texture.h"
#include "model/lwo_model.h"

static_assert(std::is_same<GLuint, std::uint32_t>::value, "textureName holds a GL texture name");

void LwoModel::LoadTexture(const char* path) {
  MakeMipmappedTexture(path, &textureName);  // on failure no texture, textureName untouched
}

namespace {

// `drawCoord` is null for a face whose coordinates pair with its vertices by
// position; otherwise it gives, per vertex, the coordinate to send or -1.
void SendFace(const MeshFace& face, const std::int32_t* drawCoord, GLenum mode, int corners) {
  glBegin(mode);
  for (int j = 0; j < corners; ++j) {
    const auto at = static_cast<std::size_t>(j);
    if (drawCoord == nullptr) {
      if (at < face.texCoords.size()) glTexCoord2f(face.texCoords[at].u, face.texCoords[at].v);
    } else if (drawCoord[j] >= 0) {
      const TexCoord& c = face.texCoords.at(static_cast<std::size_t>(drawCoord[j]));
      glTexCoord2f(c.u, c.v);
    }
    const Point3& p = face.positions.at(at);
    glVertex3f(p.x, p.y, p.z);
  }
  glEnd();
}

}  // namespace

void LwoModel::Draw() {
  glColor3f(1, 1, 1);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, textureName);
  // The next face drawn by rule, and where its coordinates are.
  std::size_t nextByRule = 0;
  std::size_t ruleAt = 0;
  for (std::size_t k = 0; k < faces.size(); ++k) {
    const MeshFace& face = faces[k];
    if (face.vertexCount != 3 && face.vertexCount != 4) continue;
    const std::int32_t* drawCoord = nullptr;
    if (nextByRule < drawByRule.size() && drawByRule[nextByRule] == k) {
      drawCoord = drawCoords.data() + ruleAt;
      ruleAt += static_cast<std::size_t>(face.vertexCount);
      ++nextByRule;
    }
    SendFace(face, drawCoord, face.vertexCount == 3 ? GL_TRIANGLES : GL_QUADS, face.vertexCount);
  }
}
