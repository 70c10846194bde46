' standing orders
SA
2,845.60
Pay
RE
-14,82
Rent
