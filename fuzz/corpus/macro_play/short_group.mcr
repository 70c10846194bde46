'only a code and an amount
bo
1e5
last
