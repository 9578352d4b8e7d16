PLX
model
2 surfaces
surface: a
 nu=1
3 nodes 1 2
1 0 0 0 0 0 0 0
2 1 0 1 0 0 0 0
3 0 1 0 1 0.5 0 -1
3 links
1 1 2 1 1
2 2 3 1 1
3 3 1 1 1
1 triangles
1 1 2 3
surface: b
 nu=1
1 nodes 1 1
1 0 0 0 0 0 0 0
0 links
0 triangles
