Shader "Deep" {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
Category {
SubShader { Pass { } }
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
