(* SPDX-License-Identifier: BSL-1.0 *)
(* The combination: from what the Gappa scripts prove, the x87's value X
   lies within the computed bound of v = hi + lo, with room left for the
   rounding of each end's first addition. Stated for any constants that
   satisfy the inequalities that combination.sh's script checks; the file
   that constants.sh generates instantiates it with the numbers check.sh
   gives, so that no constant is written twice. *)
From Coq Require Import Reals Lra.
From Flocq Require Import Raux.
Open Scope R_scope.

(* x87.sh: X - x = e2 x + s e1 (1 + e2) t (the ident scripts), with |s| = 1 and
   |t| = T/D; where the numerator is zero, X = 0 and x = -s e1 t. *)
Theorem x87_error : forall A B X x Y s e1 e2 t tau,
  0 <= B < 1 -> Rabs s = 1 -> Rabs t = tau ->
  Y - x = s * e1 * t -> X = Y * (1 + e2) ->
  Rabs e1 * (1 + e2) <= A -> Rabs e2 <= B ->
  Rabs (X - x) <= A * tau + B * Rabs x.
Proof.
  intros A B X x Y s e1 e2 t tau HB Hs Ht HY HX He1 He2.
  replace (X - x) with (e2 * x + s * e1 * t * (1 + e2)) by (rewrite HX; nra).
  eapply Rle_trans; [apply Rabs_triang|].
  rewrite !Rabs_mult, Hs, Ht, (Rabs_pos_eq (1 + e2)) by (apply Rabs_le_inv in He2; lra).
  assert (0 <= tau) by (rewrite <- Ht; apply Rabs_pos).
  assert (Rabs e2 * Rabs x <= B * Rabs x) by (apply Rmult_le_compat_r; auto using Rabs_pos).
  assert (Rabs e1 * tau * (1 + e2) <= A * tau) by nra.
  lra.
Qed.

Theorem x87_error_zero : forall A E1 X x Y s e1 t tau B,
  E1 <= A -> 0 <= B -> Rabs s = 1 -> Rabs t = tau -> X = 0 -> Y = 0 ->
  Y - x = s * e1 * t -> Rabs e1 <= E1 ->
  Rabs (X - x) <= A * tau + B * Rabs x.
Proof.
  intros A E1 X x Y s e1 t tau B HA HB Hs Ht HX HY' HY He1.
  replace (X - x) with (s * e1 * t) by lra.
  rewrite !Rabs_mult, Hs, Ht.
  assert (0 <= tau) by (rewrite <- Ht; apply Rabs_pos).
  assert (0 <= B * Rabs x) by (apply Rmult_le_pos; auto using Rabs_pos).
  nra.
Qed.

(* x87.sh's t0 scripts: a zero dividend part where r enters, T = 0 (tau
   = 0, e1 without meaning): Y is the exact part, and X - x = e2 x. *)
Theorem x87_error_no_product : forall A B X x Y e2 tau,
  0 <= A -> 0 <= tau -> Y = x -> X = Y * (1 + e2) -> Rabs e2 <= B ->
  Rabs (X - x) <= A * tau + B * Rabs x.
Proof.
  intros A B X x Y e2 tau HA Ht HY HX He2.
  replace (X - x) with (e2 * x) by (rewrite HX, HY; ring).
  rewrite Rabs_mult.
  assert (Rabs e2 * Rabs x <= B * Rabs x) by (apply Rmult_le_compat_r; auto using Rabs_pos).
  assert (0 <= A * tau) by (apply Rmult_le_pos; assumption).
  lra.
Qed.

(* S = |P1| + |P2| <= |n| + 2T, n = P1 + P2, T either product's
   magnitude: S/D <= |x| + 2T/D (T = 0 where that product is zero). *)
Theorem sum_of_magnitudes : forall P1 P2 T, T = Rabs P1 \/ T = Rabs P2 ->
  Rabs P1 + Rabs P2 <= Rabs (P1 + P2) + 2 * T.
Proof.
  intros P1 P2 T [E|E]; rewrite E.
  - assert (Rabs P2 <= Rabs (P1 + P2) + Rabs P1).
    { replace P2 with ((P1 + P2) + - P1) at 1 by ring.
      rewrite <- (Rabs_Ropp P1). apply Rabs_triang. }
    lra.
  - assert (Rabs P1 <= Rabs (P1 + P2) + Rabs P2).
    { replace P1 with ((P1 + P2) + - P2) at 1 by ring.
      rewrite <- (Rabs_Ropp P2). apply Rabs_triang. }
    lra.
Qed.

Section Combination.
(* The lemmas' constants (check.sh) and the code's (kWithR, kPart). *)
Variables A B KQ KLO KB kW kP e : R.
Hypothesis constants_nonnegative : 0 <= A /\ 0 <= B /\ 0 <= KQ /\ 0 <= KLO /\ 0 <= e /\ 0 <= kW /\ 0 <= kP.
Let c := KLO + KQ.
Let g := B + KQ + e * KLO.
Hypothesis small : c < 1 /\ KB < 1 /\ e < 1.
(* the two coefficients that combination.sh's script checks *)
Hypothesis covers_T : A + 2 * KQ + 2 * e * KLO + 2 * c * g / (1 - c) <= (1 - e) * (1 - KB) * kW.
Hypothesis covers_q : g / (1 - c) <= (1 - e) * (1 - KB) * kP.

(* X the x87's part, x the exact one, v = q + lo the pair, tau = T/D,
   sigma = S/D, Bc the bound as computed. *)
Theorem combination : forall X x q lo tau sigma Bc,
  0 <= tau ->
  Rabs (X - x) <= A * tau + B * Rabs x ->             (* x87.sh *)
  Rabs (q + lo - x) <= KQ * sigma ->                   (* quotient.sh, the q scripts *)
  Rabs lo <= KLO * sigma ->
  sigma <= Rabs x + 2 * tau ->                          (* sum_of_magnitudes *)
  (1 - KB) * (kW * tau + kP * Rabs q) <= Bc ->          (* quotient.sh, the b scripts *)
  Rabs (X - (q + lo)) + e * (Rabs lo + Bc) <= Bc.
Proof.
  intros X x q lo tau sigma Bc Htau Hx87 Hv Hlo Hs HB.
  destruct constants_nonnegative as (HA & HB' & HKQ & HKLO & He & HkW & HkP).
  destruct small as (Hc & HKB & He1).
  assert (Hc0 : 0 <= c) by (unfold c; lra).
  (* |x| <= |q| + c sigma, so |x| (1 - c) <= |q| + 2c tau *)
  assert (Hxq : Rabs x <= Rabs q + c * sigma).
  { replace x with (q + lo - (q + lo - x)) by ring.
    eapply Rle_trans; [apply Rabs_triang|]. rewrite Rabs_Ropp.
    eapply Rle_trans; [apply Rplus_le_compat_r, Rabs_triang|]. unfold c. lra. }
  assert (Hx : Rabs x * (1 - c) <= Rabs q + 2 * c * tau).
  { assert (c * sigma <= c * (Rabs x + 2 * tau)) by (apply Rmult_le_compat_l; lra). nra. }
  assert (Hx' : Rabs x <= (Rabs q + 2 * c * tau) / (1 - c)).
  { apply Rmult_le_reg_r with (1 - c); [lra|]. unfold Rdiv.
    rewrite Rmult_assoc, Rinv_l by lra. lra. }
  (* |X - v| + e |lo| <= (A + 2KQ + 2e KLO) tau + g |x| *)
  assert (Hsum : Rabs (X - (q + lo)) + e * Rabs lo <= (A + 2 * KQ + 2 * e * KLO) * tau + g * Rabs x).
  { replace (X - (q + lo)) with ((X - x) - (q + lo - x)) by ring.
    eapply Rle_trans; [apply Rplus_le_compat_r, Rabs_triang|]. rewrite Rabs_Ropp.
    assert (KQ * sigma <= KQ * (Rabs x + 2 * tau)) by (apply Rmult_le_compat_l; lra).
    assert (e * Rabs lo <= e * (KLO * (Rabs x + 2 * tau))).
    { apply Rmult_le_compat_l; [lra|]. eapply Rle_trans; [exact Hlo|]. apply Rmult_le_compat_l; lra. }
    unfold g. lra. }
  assert (Hg : 0 <= g) by (unfold g; nra).
  assert (g * Rabs x <= g * ((Rabs q + 2 * c * tau) / (1 - c))) by (apply Rmult_le_compat_l; lra).
  replace (g * ((Rabs q + 2 * c * tau) / (1 - c))) with
    (2 * c * g / (1 - c) * tau + g / (1 - c) * Rabs q) in H by (field; lra).
  assert (2 * c * g / (1 - c) >= 0).
  { unfold Rdiv. apply Rle_ge, Rmult_le_pos; [nra | apply Rlt_le, Rinv_0_lt_compat; lra]. }
  assert ((A + 2 * KQ + 2 * e * KLO + 2 * c * g / (1 - c)) * tau <= (1 - e) * (1 - KB) * kW * tau)
    by (apply Rmult_le_compat_r; lra).
  assert (g / (1 - c) * Rabs q <= (1 - e) * (1 - KB) * kP * Rabs q)
    by (apply Rmult_le_compat_r; [apply Rabs_pos | lra]).
  assert ((1 - e) * ((1 - KB) * (kW * tau + kP * Rabs q)) <= (1 - e) * Bc)
    by (apply Rmult_le_compat_l; lra).
  nra.
Qed.
End Combination.
