// lwo_parser.h - placeholder until the parser lands.
#pragma once
struct Point3 { float x, y, z; };
struct TexCoord { float u, v; };
class LwoParser {};
