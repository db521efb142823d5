SELECT
  a,
  b
FROM t /* all */
GROUP BY a UNION select c from v